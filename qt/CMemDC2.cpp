/*
 * Draws at device resolution into an image; destruction ends that painter first, then copies the
 * image onto the widget.
 */
#include "CMemDC2.h"

#include <QWidget>

CMemDC2::CMemDC2(QWidget& target)
    : m_target(target),
      m_bitmap(target.size() * target.devicePixelRatio(), QImage::Format_RGB32),
      m_painter(&m_bitmap)
{
    m_bitmap.setDevicePixelRatio(target.devicePixelRatio());
}

CMemDC2::~CMemDC2()
{
    m_painter.end();
    QPainter(&m_target).drawImage(0, 0, m_bitmap);
}
