// Paints the window's picture (600 x 260) and the program's icon (16 to 256
// px, the sizes of the desktop's icon theme) into PNG files: a gold light
// rising over dark hills, in the colours of the progress bar beneath it.
// Deterministic: the same files on every run.
//
//   make-artwork OUTPUT_FOLDER
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <cstdio>

namespace {

const QColor kGold(255, 215, 0);
const QColor kBarGrey(73, 73, 73);
const QColor kNight(24, 28, 40);
// Shared by the sky's glow and the beam, so moving it moves both together.
const QPointF kLightCentre(430, 112);

// The size is in pixels rather than points, so the lettering does not depend on a screen's dots
// per inch.
QFont Face(int pixelSize, QFont::Weight weight)
{
    QFont font(QStringLiteral("Noto Sans CJK TC"));
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// A ridge line across the picture from a list of heights, closed at the bottom.
QPainterPath Hills(const QList<QPointF>& ridge, qreal bottom)
{
    // Starts at x = 0, so a ridge whose first point lies elsewhere would get a slanting left side.
    // The ridge must not be empty.
    QPainterPath path(QPointF(0, bottom));
    path.lineTo(ridge.front());
    // The ridge points are control points and the curves meet halfway between them, which leaves
    // no corners. From {0, 150}, {90, 128}, {190, 160} comes a curve from (45, 139) to (140, 144)
    // that bends towards (90, 128) but passes below it, at about y = 135. Peaks therefore come out
    // flatter than the list says.
    for (qsizetype i = 1; i < ridge.size(); ++i) {
        const QPointF middle = (ridge[i - 1] + ridge[i]) / 2;
        path.quadTo(ridge[i - 1], middle);
    }
    path.lineTo(ridge.back());
    path.lineTo(ridge.back().x(), bottom);
    path.closeSubpath();
    return path;
}

void PaintSky(QPainter& painter, const QRectF& area)
{
    QLinearGradient sky(area.topLeft(), area.bottomLeft());
    sky.setColorAt(0, kNight);
    sky.setColorAt(1, QColor(58, 54, 60));
    painter.fillRect(area, sky);

    // The fixed seed repeats the same stars on each run. One more draw inside the loop would shift
    // all the stars after it.
    QRandomGenerator stars(20261215);
    for (int i = 0; i < 70; ++i) {
        // Stars keep to the upper 55 percent: the top 143 of the banner's 260 pixels.
        const QPointF at(stars.bounded(area.width()), stars.bounded(area.height() * 0.55));
        // bounded(150) gives 0 to 149, so the alpha lies between 60 and 209.
        const int alpha = 60 + stars.bounded(150);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 244, 200, alpha));
        painter.drawEllipse(at, 0.8, 0.8);
    }

    // The last colour stop is transparent and lies at the radius of the ellipse drawn below, so
    // the glow fades out without a visible rim. The pen is still NoPen from the stars, which keeps
    // both discs free of an outline.
    QRadialGradient glow(kLightCentre, 150);
    glow.setColorAt(0, QColor(255, 226, 90, 230));
    glow.setColorAt(0.18, QColor(255, 215, 0, 150));
    glow.setColorAt(0.55, QColor(255, 170, 0, 40));
    glow.setColorAt(1, Qt::transparent);
    painter.setBrush(glow);
    painter.drawEllipse(kLightCentre, 150, 150);
    painter.setBrush(QColor(255, 236, 140));
    painter.drawEllipse(kLightCentre, 22, 22);
}

// The light falls into the valley as a beam of chevrons: the download.
void PaintBeam(QPainter& painter)
{
    // The gradient lies in the picture's coordinates, not in each chevron's, so one pen serves
    // them all and the lower ones come out fainter: alpha is about 121 at y = 152 and 25 at y =
    // 230.
    QLinearGradient beam(kLightCentre, QPointF(kLightCentre.x(), 250));
    beam.setColorAt(0, QColor(255, 215, 0, 170));
    beam.setColorAt(1, QColor(255, 215, 0, 0));
    painter.setPen(QPen(QBrush(beam), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    for (int step = 0; step < 4; ++step) {
        // The arms start at y = 152, 178, 204 and 230; the last tip, at 244, stays inside the
        // picture.
        const qreal y = kLightCentre.y() + 40 + step * 26;
        painter.drawPolyline(QPolygonF{{kLightCentre.x() - 16, y}, {kLightCentre.x(), y + 14}, {kLightCentre.x() + 16, y}});
    }
}

// Painted from the farthest ridge to the nearest, each covering the foot of the one behind. Only
// the right end and the bottom follow the parameters; the other points are fixed, so the width
// must stay above 520.
void PaintHills(QPainter& painter, qreal width, qreal height)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(62, 60, 68));
    painter.drawPath(Hills({{0, 150}, {90, 128}, {190, 160}, {300, 120}, {400, 170}, {520, 138}, {width, 150}}, height));
    painter.setBrush(QColor(52, 52, 56));
    painter.drawPath(Hills({{0, 196}, {120, 170}, {240, 204}, {360, 182}, {470, 212}, {width, 186}}, height));
    painter.setBrush(kBarGrey.darker(125));
    painter.drawPath(Hills({{0, 236}, {150, 222}, {300, 244}, {450, 228}, {width, 240}}, height));
}

void PaintTitle(QPainter& painter)
{
    painter.setPen(kGold);
    painter.setFont(Face(72, QFont::Bold));
    // The point given is the left end of the text's baseline, not its top corner.
    painter.drawText(QPointF(38, 112), QStringLiteral("Lumo"));
    painter.setPen(QColor(245, 240, 225));
    painter.setFont(Face(26, QFont::Medium));
    painter.drawText(QPointF(42, 150), QStringLiteral("遊戲下載器"));
    painter.setPen(QPen(kGold, 2));
    painter.drawLine(QPointF(42, 162), QPointF(190, 162));
}

QImage Banner()
{
    // A new QImage holds undefined pixels, so the sky, which fills the whole area, has to come
    // first. The beam follows the hills because it falls in front of them.
    QImage image(600, 260, QImage::Format_RGB888);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    PaintSky(painter, image.rect());
    PaintHills(painter, image.width(), image.height());
    PaintBeam(painter);
    PaintTitle(painter);
    return image;
}

// A gold light on a dark tile with an arrow falling from it, drawn at `size`.
QImage Icon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    // The corners outside the rounded tile are not painted later, so they must be cleared here to
    // be transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Everything below is laid out on a 48 x 48 grid. At 16 pixels the factor is 1/3 and the
    // arrow's pen of 5 becomes about 1.7 pixels wide; dividing by the integer 48 would give 0.
    painter.scale(size / 48.0, size / 48.0);

    painter.setPen(Qt::NoPen);
    painter.setBrush(kBarGrey);
    painter.drawRoundedRect(QRectF(1, 1, 46, 46), 9, 9);
    painter.setBrush(kGold);
    painter.drawEllipse(QPointF(24, 22), 15, 15);

    // In the tile's own grey and wholly inside the gold disc, the arrow looks cut out of it.
    painter.setPen(QPen(kBarGrey, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(QPointF(24, 13), QPointF(24, 29));
    painter.drawPolyline(QPolygonF{{16.5, 22.5}, {24, 30}, {31.5, 22.5}});
    painter.setPen(QPen(kGold, 4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(12, 41), QPointF(36, 41));
    return image;
}

bool Save(const QImage& image, const QString& path)
{
    if (image.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "make-artwork: cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before the application object, whose constructor picks the platform. The
    // program then needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    // Checked after the application has taken Qt's own options out of the arguments. Wrong usage
    // returns 2, a failed write 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-artwork OUTPUT_FOLDER\n");
        return 2;
    }
    // The folder must exist already; it is not created here.
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    bool saved = Save(Banner(), folder.filePath(QStringLiteral("banner.png")));
    // Save stands to the left of &&, so the remaining sizes are still written after a failure,
    // while a single failure is enough for exit code 1.
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        saved = Save(Icon(size), folder.filePath(QStringLiteral("packfetch-%1.png").arg(size))) && saved;
    return saved ? 0 : 1;
}
