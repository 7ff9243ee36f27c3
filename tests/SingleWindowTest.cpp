// One window per user: a later copy hands over to the one that holds the
// socket, waits for one that is closing, and takes over a socket left by a
// crashed copy.
#include "support/EventsUntil.h"
#include "support/TempDir.h"

#include <SingleWindow.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// What a copy killed while listening leaves behind: the socket file, with nobody on it.
void LeaveStaleSocket(const std::string& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(fd, 1), 0);
    close(fd);
}

class SingleWindowTest : public ::testing::Test {
protected:
    TempDir m_runtime;
    const QString m_socket = QString::fromStdString(m_runtime / "window");
};

TEST_F(SingleWindowTest, ALaterCopyAsksTheFirstToShowItsWindowAndEnds)
{
    SingleWindow first(m_socket);
    ASSERT_FALSE(first.HandedOver());
    int showRequests = 0;
    first.OnShowRequest([&] { ++showRequests; });

    EXPECT_TRUE(SingleWindow(m_socket).HandedOver());
    EXPECT_TRUE(SingleWindow(m_socket).HandedOver());
    EXPECT_TRUE(ProcessEventsUntil([&] { return showRequests == 2; })) << showRequests << " requests arrived";
}

TEST_F(SingleWindowTest, TheNextCopyHoldsTheWindowOnceTheFirstHasEnded)
{
    { const SingleWindow first(m_socket); }
    const SingleWindow next(m_socket);
    EXPECT_FALSE(next.HandedOver());
    EXPECT_TRUE(SingleWindow(m_socket).HandedOver());
}

// The first copy's window has closed and it is saving before it ends: a
// later copy neither hands over to it nor opens a second window beside it,
// but waits for it to end and then holds the window.
TEST_F(SingleWindowTest, ALaterCopyWaitsForAClosingCopyThenHoldsTheWindow)
{
    auto first = std::make_unique<SingleWindow>(m_socket);
    first->StopAnswering();
    std::promise<void> asking;
    auto later = std::async(std::launch::async, [&] {
        asking.set_value();
        return SingleWindow(m_socket).Result();
    });
    asking.get_future().wait();
    first.reset();
    EXPECT_EQ(later.get(), SingleWindow::Outcome::Holds);
}

TEST_F(SingleWindowTest, ACopyThatDoesNotEndInTimeKeepsTheWindowFromALaterOne)
{
    SingleWindow first(m_socket);
    first.StopAnswering();
    EXPECT_EQ(SingleWindow(m_socket, std::chrono::milliseconds(300)).Result(), SingleWindow::Outcome::StillClosing);
}

TEST_F(SingleWindowTest, ASocketLeftByACrashedCopyIsTakenOver)
{
    LeaveStaleSocket(m_socket.toStdString());
    const SingleWindow taker(m_socket);
    EXPECT_FALSE(taker.HandedOver());
    EXPECT_TRUE(SingleWindow(m_socket).HandedOver());
}

} // namespace
