#include <CTextProgressCtrl.h>

#include <QAccessible>
#include <QImage>

#include <gtest/gtest.h>

namespace {

const QColor kBar(255, 0, 0);
const QColor kBg(0, 0, 255);
const QColor kBarText(255, 255, 255);
const QColor kBgText(0, 0, 0);

// A shown 600 x 28 bar with four colours that tell every pixel's origin apart.
class TextProgressBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_bar.resize(600, 28);
        m_bar.SetRange(0, 100);
        m_bar.SetBarColor(kBar);
        m_bar.SetBgColor(kBg);
        m_bar.SetBarTextColor(kBarText);
        m_bar.SetBgTextColor(kBgText);
        m_bar.show();
    }

    QImage Paint(int position, const QString& text)
    {
        m_bar.SetPos(position);
        m_bar.SetText(text);
        return m_bar.grab().toImage();
    }

    // How many pixels in columns [from, to) have exactly this colour.
    static int Count(const QImage& image, QColor colour, int from = 0, int to = -1)
    {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = from; x < (to < 0 ? image.width() : to); ++x)
                count += image.pixelColor(x, y) == colour;
        return count;
    }

    CTextProgressCtrl m_bar;
};

TEST_F(TextProgressBar, EmptyBarShowsTheWholeTextInTheRemaindersTextColour)
{
    const QImage image = Paint(0, "進度:0% WWWW");
    EXPECT_GT(Count(image, kBgText), 20);
    EXPECT_EQ(Count(image, kBarText), 0);
    EXPECT_EQ(Count(image, kBar), 0);
}

TEST_F(TextProgressBar, FullBarShowsTheWholeTextInTheBarsTextColour)
{
    const QImage image = Paint(100, "進度:100% WWWW");
    EXPECT_GT(Count(image, kBarText), 20);
    EXPECT_EQ(Count(image, kBgText), 0);
    EXPECT_EQ(Count(image, kBg), 0);
}

TEST_F(TextProgressBar, HalfOfTheRangeFillsHalfTheWidth)
{
    const QImage image = Paint(50, "");
    EXPECT_EQ(image.pixelColor(299, 0), kBar);
    EXPECT_EQ(image.pixelColor(300, 0), kBg);
    EXPECT_EQ(Count(image, kBar) + Count(image, kBg), 600 * 28) << "no text: only the two fills";
}

TEST_F(TextProgressBar, LetterCutByTheEdgeShowsBothColours)
{
    // A long run of W centred on the bar: the edge at 50 % falls inside a letter.
    const QImage image = Paint(50, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    EXPECT_GT(Count(image, kBarText, 290, 300), 0);
    EXPECT_GT(Count(image, kBgText, 300, 310), 0);
    EXPECT_EQ(Count(image, kBgText, 0, 300), 0);
    EXPECT_EQ(Count(image, kBarText, 300, 600), 0);
}

TEST_F(TextProgressBar, SetPosReturnsThePreviousPositionOnlyOnceItHasAWindow)
{
    CTextProgressCtrl unshown;
    EXPECT_EQ(unshown.SetPos(40), -1);
    EXPECT_EQ(unshown.Pos(), 0);

    EXPECT_EQ(m_bar.SetPos(40), 0);
    EXPECT_EQ(m_bar.SetPos(57), 40);
}

// What a screen reader gets: a progress bar with its position as the value
// and the status line as its name.
TEST_F(TextProgressBar, IsAProgressBarToAssistiveTechnology)
{
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(&m_bar);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::ProgressBar);
    EXPECT_EQ(bar->text(QAccessible::Name), QStringLiteral("進度"));

    Paint(37, QStringLiteral("進度:37.00%"));
    QAccessibleValueInterface* value = bar->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toInt(), 37);
    EXPECT_EQ(value->minimumValue().toInt(), 0);
    EXPECT_EQ(value->maximumValue().toInt(), 100);
    EXPECT_EQ(bar->text(QAccessible::Name), QStringLiteral("進度:37.00%"));
}

} // namespace
