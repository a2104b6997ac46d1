// The program's manifest, which this test program carries too, makes the process per-monitor
// aware of the display's scale: in the second version of that awareness where the system has
// it (Windows 10 version 1703 and later), under which Windows rescales a dialog from its
// template when the dialog moves to a screen of another scale, and in the first elsewhere.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// A setting of the process's manifest as the loader read it, or "(none)".
std::wstring manifestSetting(const wchar_t* settingsNamespace, const wchar_t* name) {
  wchar_t value[256] = {};
  SIZE_T written = 0;
  if (!QueryActCtxSettingsW(0, nullptr, settingsNamespace, name, value, 256, &written)) {
    return L"(none)";
  }
  return value;
}

// Wine 8 calls every process per-monitor aware, whatever its manifest says; so under Wine the
// settings the loader found are what shows that the manifest asks for it.
TEST(DpiAwarenessTest, ManifestAsksForPerMonitorAwareness) {
  EXPECT_EQ(
      manifestSetting(L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness"),
      L"PerMonitorV2, PerMonitor");
  EXPECT_EQ(manifestSetting(L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware"),
            L"True/PM");
}

TEST(DpiAwarenessTest, ProcessIsPerMonitorAware) {
  DPI_AWARENESS_CONTEXT context = GetThreadDpiAwarenessContext();
  EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(context), DPI_AWARENESS_PER_MONITOR_AWARE);
  if (IsValidDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) {
    EXPECT_TRUE(AreDpiAwarenessContextsEqual(context, DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2));
  }
  EXPECT_TRUE(IsProcessDPIAware());
}

}  // namespace
