/*
 * Paints a progress bar with text and tells assistive technology when its value or text changes.
 * SetPos and paintEvent both take the done part's width from DoneWidth, and SetPos remembers the
 * last one so that it repaints only when the edge moves by a pixel. SetText does not repaint, so a
 * caller changing only the text must call update() itself.
 */
#include "CTextProgressCtrl.h"

#include "CMemDC2.h"

#include <QAccessible>
#include <QFont>
#include <QPalette>

namespace {

// A Traditional Chinese sans-serif whose character cell is 17 pixels high.
QFont BarFont()
{
    QFont font(QStringLiteral("Noto Sans CJK TC"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

CTextProgressCtrl::CTextProgressCtrl(QWidget* parent)
    : QWidget(parent),
      m_crBar(palette().color(QPalette::Highlight)),
      m_crBg(palette().color(QPalette::Base)),
      m_crBgText(palette().color(QPalette::Highlight)),
      m_crBarText(palette().color(QPalette::Base))
{
    // Every pixel is painted here: no background fill before a paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CTextProgressCtrl::SetText(const QString& text)
{
    if (text == m_strText)
        return;
    m_strText = text;
    // A screen reader follows the status line as the bar's name.
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

void CTextProgressCtrl::SetRange(int minimum, int maximum)
{
    m_nMin = minimum;
    m_nMax = maximum;
}

int CTextProgressCtrl::DoneWidth() const
{
    // In a range of 0 to 100, position 25 on a bar 344 pixels wide gives 0.25 and 86 pixels;
    // fractions of a pixel are cut off.
    const double fraction = static_cast<double>(m_nPos - m_nMin) / static_cast<double>(m_nMax - m_nMin);
    return static_cast<int>(width() * fraction);
}

int CTextProgressCtrl::SetPos(int position)
{
    if (!testAttribute(Qt::WA_WState_Created))
        return -1;
    const int previous = m_nPos;
    m_nPos = position;
    if (position != previous) {
        QAccessibleValueChangeEvent changed(this, position);
        QAccessible::updateAccessibility(&changed);
    }
    const int doneWidth = DoneWidth();
    // On a bar 50 pixels wide, positions 10 and 11 both give 5 pixels, so moving between them does
    // not repaint.
    if (doneWidth != m_nBarWidth) {
        m_nBarWidth = doneWidth;
        repaint();
    }
    return previous;
}

void CTextProgressCtrl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No position within the range gives -1, so the next SetPos repaints at the new width.
    m_nBarWidth = -1;
}

void CTextProgressCtrl::paintEvent(QPaintEvent*)
{
    // Also keeps DoneWidth from dividing by zero in this paint.
    if (m_nMin >= m_nMax)
        return;
    const QRect whole = rect();
    const QRect done(whole.left(), whole.top(), DoneWidth(), whole.height());
    // QRect::right() is left + width - 1, so the remainder starts on the next pixel: a done width
    // of 0 makes it the whole bar, a full one leaves it empty.
    const QRect remainder(QPoint(done.right() + 1, whole.top()), whole.bottomRight());

    CMemDC2 offScreen(*this);
    QPainter& painter = offScreen.painter();
    painter.fillRect(done.intersected(whole), m_crBar);
    painter.fillRect(remainder, m_crBg);
    if (m_strText.isEmpty())
        return;

    // The same text twice, each time clipped to one part, so every letter
    // changes colour exactly at the edge.
    painter.setFont(BarFont());
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    painter.setClipRect(done);
    painter.setPen(m_crBarText);
    painter.drawText(whole, flags, m_strText);
    painter.setClipRect(remainder);
    painter.setPen(m_crBgText);
    painter.drawText(whole, flags, m_strText);
}
