#include "discsplit/window/win32_form1.h"  // windows.h, before the other system headers

#include <objbase.h>

#include <exception>

#include "discsplit/platform/language.h"
#include "discsplit/window/win32_toolkit.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  // The shell's folder chooser is a COM object of this thread's apartment.
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  discsplit::InitControls();
  discsplit::UseLanguage(discsplit::WindowLanguage());
  int exitCode = 0;
  try {
    discsplit::TForm1 form1(instance);
    ::ShowWindow(form1.Handle(), show);
    exitCode = discsplit::RunMessageLoop(form1.Handle());
  } catch (const std::exception& failure) {
    discsplit::ShowMessageBox(nullptr, failure.what(), MB_ICONERROR);
    exitCode = 1;
  }
  if (SUCCEEDED(com)) ::CoUninitialize();
  return exitCode;
}
