#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// A progress bar that paints itself: the done part and the remainder in two
// colours, and one line of text centred over the whole bar whose letters take
// the contrasting colour exactly at the edge of the done part.
class CTextProgressCtrl : public QWidget {
public:
    explicit CTextProgressCtrl(QWidget* parent = nullptr);

    void SetRange(int minimum, int maximum);
    // Stores the position and repaints at once when the done part's width in
    // pixels changes. Returns the previous position, or -1 (changing nothing)
    // while the control has no window yet.
    int SetPos(int position);
    // Stores the line shown over the bar; repainting is left to the caller.
    void SetText(const QString& text);
    void SetBarColor(QColor colour) { m_crBar = colour; }
    void SetBgColor(QColor colour) { m_crBg = colour; }
    void SetBarTextColor(QColor colour) { m_crBarText = colour; }
    void SetBgTextColor(QColor colour) { m_crBgText = colour; }

    const QString& Text() const { return m_strText; }
    int Pos() const { return m_nPos; }
    int Minimum() const { return m_nMin; }
    int Maximum() const { return m_nMax; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int DoneWidth() const;

    QString m_strText;
    int m_nPos = 0;
    int m_nMax = 100;
    int m_nMin = 0;
    int m_nBarWidth = -1; // done width at the last position change; -1 when none yet
    QColor m_crBar;
    QColor m_crBg;
    QColor m_crBgText;
    QColor m_crBarText;
};
