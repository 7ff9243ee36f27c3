// The taskbar button's progress through a stand-in for the shell's
// ITaskbarList3, which Wine's taskbar does not show.
#include <TaskbarProgress.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the progress calls; every other method of the interface answers as
// a taskbar that does nothing. COM interfaces have no virtual destructor
// (objects go through Release), which GCC warns of.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class RecordingTaskbar final : public ITaskbarList3 {
public:
    std::vector<std::string> calls;

    HRESULT STDMETHODCALLTYPE SetProgressState(HWND, TBPFLAG state) override
    {
        calls.push_back("state " + std::to_string(state));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetProgressValue(HWND, ULONGLONG done, ULONGLONG total) override
    {
        calls.push_back(std::to_string(done) + "/" + std::to_string(total));
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE HrInit() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE AddTab(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DeleteTab(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ActivateTab(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetActiveAlt(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE MarkFullscreenWindow(HWND, WINBOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RegisterTab(HWND, HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE UnregisterTab(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetTabOrder(HWND, HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetTabActive(HWND, HWND, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ThumbBarAddButtons(HWND, UINT, LPTHUMBBUTTON) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ThumbBarUpdateButtons(HWND, UINT, LPTHUMBBUTTON) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ThumbBarSetImageList(HWND, HIMAGELIST) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetOverlayIcon(HWND, HICON, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetThumbnailTooltip(HWND, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetThumbnailClip(HWND, RECT*) override { return S_OK; }
};
#pragma GCC diagnostic pop

using Kind = DownloadWindow::ProgressKind;

// Downloading, paused, a storage error, continued, complete: each change of
// kind sets the state, each change of a tenth of a percent the value, and
// nothing else reaches the taskbar.
TEST(TaskbarProgress, ShowsEachChangeOnceAndClearsAtCompletion)
{
    RecordingTaskbar taskbar;
    TaskbarProgress progress(&taskbar);
    const HWND window = nullptr;
    const struct {
        Kind kind;
        float percent;
    } steps[] = {
        {Kind::None, 0.0f},   {Kind::Normal, 0.0f}, {Kind::Normal, 12.34f}, {Kind::Normal, 12.34f},
        {Kind::Paused, 12.34f}, {Kind::Error, 12.34f}, {Kind::Normal, 50.0f}, {Kind::None, 100.0f},
    };
    for (const auto& step : steps)
        progress.Show(window, step.kind, step.percent);

    const std::vector<std::string> expected = {
        "state " + std::to_string(TBPF_NORMAL), "0/1000",   "123/1000",
        "state " + std::to_string(TBPF_PAUSED), "123/1000",
        "state " + std::to_string(TBPF_ERROR),  "123/1000",
        "state " + std::to_string(TBPF_NORMAL), "500/1000",
        "state " + std::to_string(TBPF_NOPROGRESS),
    };
    EXPECT_EQ(taskbar.calls, expected);
}

} // namespace
