#pragma once

#include <QImage>
#include <QPainter>

class QWidget;

// An off-screen picture for one paint: everything is drawn into an image as
// large as the widget, which is copied onto the widget in one step when the
// object goes, so a repaint never shows a half-drawn bar.
class CMemDC2 {
public:
    explicit CMemDC2(QWidget& target);
    ~CMemDC2();
    CMemDC2(const CMemDC2&) = delete;
    CMemDC2& operator=(const CMemDC2&) = delete;

    QPainter& painter() { return m_painter; }

private:
    QWidget& m_target;
    QImage m_bitmap;
    QPainter m_painter;
};
