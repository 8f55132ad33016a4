// The Win32 window driven as a user would, by the messages its controls send: the stored
// layout, the choose-folder button on a real folder, header clicks, the compute button through
// to the saved batch file, which Wine's command interpreter then runs; the plan panel, its
// choices, bars, disc views and actions; what the window remembers, a dropped folder, and both
// languages. The dialogs and boxes are answered through the toolkit's seams.
#include <gtest/gtest.h>

#include "discsplit/window/win32_form1.h"  // windows.h, before the other system headers

#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "discsplit/catalog/plan_catalog.h"
#include "discsplit/platform/files.h"
#include "discsplit/platform/language.h"
#include "discsplit/platform/win32_text.h"
#include "discsplit/window/win32_disc_contents.h"
#include "discsplit/window/win32_settings.h"
#include "discsplit/window/win32_toolkit.h"
#include "in_language.h"
#include "temp_tree.h"

using namespace discsplit;
using namespace std::string_literals;

namespace {

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(),
                        length, nullptr, nullptr);
  return text;
}

std::string WindowText(HWND window) {
  std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return Utf8(text);
}

int RowCount(HWND list) { return static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }

// A cell as the list shows it, asked for the way any other program would.
std::wstring CellText(HWND list, int row, int column) {
  wchar_t buffer[1024] = {};
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = buffer;
  item.cchTextMax = static_cast<int>(std::size(buffer));
  ::SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  return buffer;
}

std::vector<std::string> ShownColumn(HWND list, int column) {
  std::vector<std::string> cells;
  for (int row = 0; row < RowCount(list); ++row) cells.push_back(Utf8(CellText(list, row, column)));
  return cells;
}

// A click on a column header, as the header control tells the list about it.
void ClickHeader(HWND list, int column) {
  const auto header = reinterpret_cast<HWND>(::SendMessageW(list, LVM_GETHEADER, 0, 0));
  NMHEADERW click{};
  click.hdr.hwndFrom = header;
  click.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(header));
  click.hdr.code = HDN_ITEMCLICKW;
  click.iItem = column;
  click.iButton = 0;
  ::SendMessageW(list, WM_NOTIFY, click.hdr.idFrom, reinterpret_cast<LPARAM>(&click));
}

void Click(HWND button) { ::SendMessageW(button, BM_CLICK, 0, 0); }

RECT PlaceInForm(HWND control) {
  RECT place{};
  ::GetWindowRect(control, &place);
  ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&place), 2);
  return place;
}

void ExpectPlace(HWND control, const ControlPlace& expected) {
  const RECT place = PlaceInForm(control);
  EXPECT_EQ(place.left, expected.x);
  EXPECT_EQ(place.top, expected.y);
  EXPECT_EQ(place.right - place.left, expected.width);
  EXPECT_EQ(place.bottom - place.top, expected.height);
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return "<missing " + path + ">";
  std::string bytes(static_cast<size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

// Runs `timer` once on this thread's message loop after `delay`; the survey's wait pumps it.
void After(std::chrono::milliseconds delay, std::function<void()> timer) {
  static std::function<void()> pending;
  pending = std::move(timer);
  ::SetTimer(nullptr, 0, static_cast<UINT>(delay.count()), [](HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    auto run = std::move(pending);
    pending = nullptr;
    if (run) run();
  });
}

// Runs `command` with Wine's command interpreter in `folder`; answers its exit code.
DWORD RunCmd(const std::string& folder, const std::string& command) {
  std::wstring line = L"cmd.exe /c \"" + WideFromSystem(command) + L"\"";
  const std::wstring directory = WideFromSystem(folder);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        directory.c_str(), &startup, &process)) {
    return 0xFFFFFFFF;
  }
  DWORD code = 0xFFFFFFFE;
  if (::WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0) {
    ::GetExitCodeProcess(process.hProcess, &code);
  } else {
    ::TerminateProcess(process.hProcess, 1);
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return code;
}

// Runs `step` on this thread's message loop every `interval` until it answers true; the
// window's own waits (work, a modal view) pump it.
void Poll(std::function<bool()> step, std::chrono::milliseconds interval = std::chrono::milliseconds(50)) {
  static std::function<bool()> pending;
  pending = std::move(step);
  ::SetTimer(nullptr, 0, static_cast<UINT>(interval.count()), [](HWND, UINT, UINT_PTR id, DWORD) {
    if (!pending || pending()) {
      ::KillTimer(nullptr, id);
      pending = nullptr;
    }
  });
}

// Selects item `index` of a drop-down list as the user does: the list tells its parent.
void Choose(HWND combo, size_t index) {
  ::SendMessageW(combo, CB_SETCURSEL, index, 0);
  ::SendMessageW(::GetParent(combo), WM_COMMAND,
                 MAKEWPARAM(::GetDlgCtrlID(combo), CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

size_t MediumIndex(const std::string& name) {
  const std::vector<MediumChoice> media = MediumChoices();
  for (size_t i = 0; i < media.size(); ++i) {
    if (media[i].name == name) return i;
  }
  ADD_FAILURE() << "no medium " << name;
  return 0;
}

bool Checked(HWND box) { return ::SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// The tip `tips` shows over `control` (a tool of `owner`), in UTF-8.
std::string TipText(HWND tips, HWND owner, HWND control) {
  std::wstring text(4096, L'\0');
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = owner;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = text.data();
  ::SendMessageW(tips, TTM_GETTEXTW, text.size(), reinterpret_cast<LPARAM>(&tool));
  text.resize(std::wcslen(text.c_str()));
  return Utf8(text);
}

std::string SelectedText(HWND combo) {
  const auto selected = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
  if (selected < 0) return {};
  const auto index = static_cast<WPARAM>(selected);
  std::wstring text(static_cast<size_t>(::SendMessageW(combo, CB_GETLBTEXTLEN, index, 0)) + 1, L'\0');
  text.resize(static_cast<size_t>(::SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()))));
  return Utf8(text);
}

// A folder dropped on `window` as Explorer drops one: a DROPFILES block the window frees.
void Drop(HWND window, const std::vector<std::string>& paths) {
  std::wstring names;
  for (const std::string& path : paths) names += WideFromSystem(path) + L'\0';
  names += L'\0';
  const size_t bytes = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
  HGLOBAL memory = ::GlobalAlloc(GHND, bytes);
  auto* drop = static_cast<DROPFILES*>(::GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  std::copy(names.begin(), names.end(), reinterpret_cast<wchar_t*>(drop + 1));
  ::GlobalUnlock(memory);
  ::SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

// The settings of the tests, apart from the user's: APPDATA points into a folder of their own.
discsplit::testing::TempTree& SettingsHome() {
  static discsplit::testing::TempTree home;
  return home;
}

class Win32Form1Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every window starts from nothing remembered.
    ::DeleteFileW(DefaultSettingsFile().c_str());
    Seams().selectDirectory = [this](const std::string& start) -> std::optional<std::string> {
      NoWorkUnder();
      chooserStarts_.push_back(start);
      return chosen_;
    };
    Seams().saveDialog = [this](const TSaveDialog& dialog) -> std::optional<std::string> {
      NoWorkUnder();
      saveFilters_.push_back(dialog.Filter + " " + dialog.DefaultExt);
      return saveAs_;
    };
    Seams().errorBox = [this](const std::string& message) { errors_.push_back(message); };
    Seams().messageBox = [this](const std::string& message) {
      NoWorkUnder();
      notices_.push_back(message);
    };
    Seams().informationBox = [this](const std::string& message) {
      NoWorkUnder();
      notices_.push_back(message);
      information_.push_back(message);
    };
    Seams().choosePath = [this](const PathQuestion& question) -> std::optional<std::string> {
      NoWorkUnder();
      questions_.push_back(question);
      if (paths_.empty()) {
        ADD_FAILURE() << "unexpected question: " << question.purpose;
        return std::nullopt;
      }
      std::optional<std::string> answer = paths_.front();
      paths_.pop_front();
      return answer;
    };
    form_ = std::make_unique<TForm1>(::GetModuleHandleW(nullptr));
    ::ShowWindow(form_->Handle(), SW_SHOWNOACTIVATE);
  }

  void TearDown() override {
    form_.reset();
    Seams() = ToolkitSeams{};
    ForgetLastDirectory();
    EXPECT_EQ(underWork_, 0) << "a dialog or box came while the progress box showed";
    EXPECT_TRUE(paths_.empty()) << "answers left unasked";
    // A form closed by a test leaves the program's quit behind; the next test starts afresh.
    MSG message{};
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  // One dialog at a time: none while the progress box shows.
  void NoWorkUnder() {
    if (form_ && form_->Handle() != nullptr && ::IsWindowVisible(form_->SurveyPanel())) ++underWork_;
  }

  // Closes the window and makes a new one, as a restart of the program would; `forget` first
  // forgets what the last one remembered.
  void Restart(bool forget) {
    form_.reset();
    // The closed window's quit is the old program's, not the new one's.
    MSG message{};
    while (::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    if (forget) ::DeleteFileW(DefaultSettingsFile().c_str());
    form_ = std::make_unique<TForm1>(::GetModuleHandleW(nullptr));
    ::ShowWindow(form_->Handle(), SW_SHOWNOACTIVATE);
  }

  HWND List() const { return form_->ListView1(); }
  HWND Control(int id) const { return form_->PlanControl(id); }
  HWND Action(PlanAction action) const {
    return Control(PlanActionFirstId + static_cast<int>(action));
  }

  // The bars' lines, disc 1 first.
  std::vector<std::string> BarTexts() const {
    std::vector<std::string> texts;
    for (int id = PlanDiscFirstId; Control(id) != nullptr; ++id) texts.push_back(WindowText(Control(id)));
    return texts;
  }

  std::unique_ptr<TForm1> form_;
  std::optional<std::string> chosen_;
  std::optional<std::string> saveAs_;
  std::deque<std::optional<std::string>> paths_;  // the answers to the plan's questions
  std::vector<PathQuestion> questions_;
  std::vector<std::string> chooserStarts_;
  std::vector<std::string> saveFilters_;
  std::vector<std::string> errors_;
  std::vector<std::string> notices_;
  std::vector<std::string> information_;
  int underWork_ = 0;
};

TEST_F(Win32Form1Test, StoredLayoutCaptionsAndFont) {
  const HWND form = form_->Handle();
  EXPECT_EQ(WindowText(form), "Form1");
  RECT client{};
  ::GetClientRect(form, &client);
  EXPECT_EQ(client.right, 689);
  EXPECT_EQ(client.bottom, 287);
  EXPECT_NE(::GetWindowLongPtrW(form, GWL_STYLE) & WS_THICKFRAME, 0) << "a sizeable frame";
  EXPECT_EQ(::GetClassLongPtrW(form, GCLP_HBRBACKGROUND), COLOR_BTNFACE + 1);

  ExpectPlace(form_->ListView1(), ListView1Place);
  ExpectPlace(form_->Button1(), Button1Place);
  ExpectPlace(form_->Button2(), Button2Place);
  ExpectPlace(form_->Memo1Control(), Memo1Place);
  EXPECT_EQ(WindowText(form_->Button1()), "选择目录");
  EXPECT_EQ(WindowText(form_->Button2()), "计算优化");
  EXPECT_FALSE(::IsWindowVisible(form_->Memo1Control()));
  EXPECT_EQ(WindowText(form_->Memo1Control()), "");
  EXPECT_FALSE(::IsWindowVisible(form_->SurveyPanel()));

  // Beside them, in the free room under the buttons, the toggle of the plan panel and the
  // choices in use; the panel itself is closed.
  EXPECT_FALSE(::IsWindowVisible(form_->PlanPanel()));
  EXPECT_TRUE(::IsWindowVisible(form_->PanelToggle()));
  EXPECT_EQ(WindowText(form_->PanelToggle()), "▸ 规划");
  EXPECT_EQ(WindowText(form_->ChoicesLabel()), "DVD（默认）\r\n大者优先");
  for (HWND added : {form_->PanelToggle(), form_->ChoicesLabel()}) {
    const RECT place = PlaceInForm(added);
    EXPECT_GE(place.left, 0);
    EXPECT_GE(place.top, 0);
    EXPECT_LE(place.right, 689);
    EXPECT_LE(place.bottom, 287);
    for (HWND stored : {form_->ListView1(), form_->Button1(), form_->Button2(), form_->Memo1Control()}) {
      const RECT other = PlaceInForm(stored);
      RECT overlap{};
      EXPECT_FALSE(::IntersectRect(&overlap, &place, &other)) << WindowText(added);
    }
  }

  LOGFONTW font{};
  ASSERT_NE(::GetObjectW(form_->Font(), sizeof font, &font), 0);
  EXPECT_EQ(std::wstring(font.lfFaceName), L"Tahoma");
  EXPECT_EQ(font.lfHeight, -11);
  for (HWND control : {form_->ListView1(), form_->Button1(), form_->Button2()}) {
    EXPECT_EQ(reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)), form_->Font());
  }
}

TEST_F(Win32Form1Test, ListIsAReportWithGridLinesAndTheFourColumns) {
  const HWND list = List();
  EXPECT_EQ(::GetWindowLongPtrW(list, GWL_STYLE) & LVS_TYPEMASK, LVS_REPORT);
  EXPECT_NE(::SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_GRIDLINES, 0);
  const char* headers[] = {"类型", "名称", "光盘中占用大小(单位KB)", "盘号"};
  const int widths[] = {60, 310, 140, 40};
  const auto header = reinterpret_cast<HWND>(::SendMessageW(list, LVM_GETHEADER, 0, 0));
  ASSERT_EQ(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 4);
  for (int column = 0; column < 4; ++column) {
    wchar_t text[64] = {};
    LVCOLUMNW settings{};
    settings.mask = LVCF_TEXT | LVCF_WIDTH;
    settings.pszText = text;
    settings.cchTextMax = static_cast<int>(std::size(text));
    ASSERT_TRUE(::SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(column),
                               reinterpret_cast<LPARAM>(&settings)));
    EXPECT_EQ(Utf8(text), headers[column]) << "column " << column;
    EXPECT_EQ(settings.cx, widths[column]) << "column " << column;
  }
  EXPECT_EQ(RowCount(list), 0);
}

TEST_F(Win32Form1Test, TabGoesListButtonOneButtonTwoAndRoundAgain) {
  const HWND form = form_->Handle();
  // The child windows in the order they were made, which is the tab order.
  std::vector<HWND> children;
  for (HWND child = ::GetWindow(form, GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  ASSERT_GE(children.size(), 4U);
  EXPECT_EQ(children[0], form_->ListView1());
  EXPECT_EQ(children[1], form_->Button1());
  EXPECT_EQ(children[2], form_->Button2());
  EXPECT_EQ(children[3], form_->Memo1Control());
  EXPECT_EQ(::GetNextDlgTabItem(form, form_->ListView1(), FALSE), form_->Button1());
  EXPECT_EQ(::GetNextDlgTabItem(form, form_->Button1(), FALSE), form_->Button2());
  // The hidden buffer takes no focus: after Button2 comes the panel's toggle, made after the
  // stored controls, then the list again.
  EXPECT_EQ(::GetNextDlgTabItem(form, form_->Button2(), FALSE), form_->PanelToggle());
  EXPECT_EQ(::GetNextDlgTabItem(form, form_->PanelToggle(), FALSE), form_->ListView1());
  EXPECT_EQ(::GetNextDlgTabItem(form, form_->ListView1(), TRUE), form_->PanelToggle());
}

TEST_F(Win32Form1Test, SaveDialogFilterAndDefaultExtension) {
  EXPECT_EQ(form_->SaveDialog1().Filter, "BAT|*.bat");
  EXPECT_EQ(DefaultSuffix(form_->SaveDialog1().DefaultExt), "bat");
  EXPECT_EQ(SaveDialogFilter("BAT|*.bat"), std::wstring(L"BAT\0*.bat\0\0", 11));
  EXPECT_EQ(SaveDialogFilter("Text|*.txt;*.log|All|*.*"),
            std::wstring(L"Text\0*.txt;*.log\0All\0*.*\0\0", 26));
  EXPECT_EQ(SaveDialogFilter(""), std::wstring(L"\0", 1));
}

// The program carries what a Windows program is known by: its icon, the manifest that asks for
// the common controls 6 and declares DPI awareness, and its version.
TEST(Win32Program, CarriesIconManifestAndVersion) {
  const HMODULE program = ::LoadLibraryExW(WideFromUtf8(DISCSPLIT_EXE).c_str(), nullptr,
                                           LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(program, nullptr) << DISCSPLIT_EXE;
  EXPECT_NE(::FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)), nullptr)
      << "no icon group";  // RT_GROUP_ICON
  const HRSRC manifestInfo = ::FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(manifestInfo, nullptr) << "no manifest";  // RT_MANIFEST
  const auto* manifest = static_cast<const char*>(::LockResource(::LoadResource(program, manifestInfo)));
  const std::string text(manifest, ::SizeofResource(program, manifestInfo));
  EXPECT_NE(text.find("Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
  EXPECT_NE(text.find("<dpiAware"), std::string::npos);
  const HRSRC versionInfo = ::FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(16));
  ASSERT_NE(versionInfo, nullptr) << "no version block";  // RT_VERSION
  const auto* version = static_cast<const char*>(::LockResource(::LoadResource(program, versionInfo)));
  const std::string block(version, ::SizeofResource(program, versionInfo));
  // The version block's strings are UTF-16.
  const std::wstring product = L"ProductVersion";
  const std::string productBytes(reinterpret_cast<const char*>(product.data()),
                                 product.size() * sizeof(wchar_t));
  EXPECT_NE(block.find(productBytes), std::string::npos);
  ::FreeLibrary(program);
}

// One real folder, listed, sorted by each column, computed, saved and moved by the script.
class Win32Form1FolderTest : public Win32Form1Test {
 protected:
  void SetUp() override {
    Win32Form1Test::SetUp();
    std::mt19937 random(20261215);
    auto bytes = [&](size_t count) {
      std::string data(count, '\0');
      for (char& byte : data) byte = static_cast<char>(random() & 0xFF);
      return data;
    };
    tree_.Folder("a folder/sub");
    small_ = {{"a folder/x.bin", bytes(5000)},
              {"a folder/sub/y.bin", bytes(3000)},
              {"b.txt", bytes(100)},
              {"50% off.txt", bytes(3000)},
              {"c.dat", ""}};
    for (const auto& [name, data] : small_) WriteBytes(tree_.Path(name), data);
    // Two entries too big to share a disc, sparse so they cost no room.
    tree_.File("big one.iso", 2'500'000'000);
    tree_.File("big two.iso", 3'000'000'000);
    chosen_ = tree_.Root();
  }

  void ListFolder() {
    Click(form_->Button1());
    ASSERT_TRUE(errors_.empty()) << errors_.front();
    ASSERT_EQ(RowCount(List()), 6);
  }

  std::map<std::string, std::string> Rows() {  // name → "kind|size|disc" as shown
    std::map<std::string, std::string> rows;
    for (int row = 0; row < RowCount(List()); ++row) {
      rows[Utf8(CellText(List(), row, 1))] = Utf8(CellText(List(), row, 0)) + "|" +
                                             Utf8(CellText(List(), row, 2)) + "|" +
                                             Utf8(CellText(List(), row, 3));
    }
    return rows;
  }

  discsplit::testing::TempTree tree_;
  discsplit::testing::TempTree elsewhere_;
  std::map<std::string, std::string> small_;
};

TEST_F(Win32Form1FolderTest, ChooseFolderListsEveryEntryWithItsSizeOnDisc) {
  ListFolder();
  EXPECT_EQ(form_->ChosenDir(), tree_.Root());
  ASSERT_EQ(chooserStarts_.size(), 1U);
  // The kinds are the system's text; in a code page without Chinese they show as it can.
  const std::string folder = Utf8(WideFromSystem(SystemText("目录")));
  const std::string file = Utf8(WideFromSystem(SystemText("文件")));
  if (::GetACP() == 936) {
    EXPECT_EQ(folder, "目录");
    EXPECT_EQ(file, "文件");
  }
  const std::map<std::string, std::string> expected = {
      {"a folder", folder + "|10|    "},      {"b.txt", file + "|2|    "},
      {"50% off.txt", file + "|4|    "},      {"c.dat", file + "|0|    "},
      {"big one.iso", file + "|2441408|    "}, {"big two.iso", file + "|2929688|    "}};
  EXPECT_EQ(Rows(), expected);
  // The list shows the table itself, cell for cell.
  for (int row = 0; row < RowCount(List()); ++row) {
    for (int column = 0; column < ColumnCount; ++column) {
      EXPECT_EQ(CellText(List(), row, column), WideFromSystem(form_->Table().Cell(row, column)));
    }
  }
}

TEST_F(Win32Form1FolderTest, HeaderClicksSortByNumberOrShowTheConversionFailure) {
  ListFolder();
  struct Case {
    int column;
    std::string error;  // the start of the message in the error box; empty for a sort
  };
  const Case cases[] = {
      {0, "List index out of bounds (-1)"},
      {1, "'"},
      {3, "'    ' is not a valid integer value"},
      {2, ""},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE("column " + std::to_string(one.column));
    errors_.clear();
    ClickHeader(List(), one.column);
    EXPECT_EQ(RowCount(List()), 6) << "a failed sort keeps every row";
    if (one.error.empty()) {
      EXPECT_TRUE(errors_.empty());
      continue;
    }
    ASSERT_EQ(errors_.size(), 1U);
    EXPECT_EQ(errors_[0].rfind(one.error, 0), 0U) << errors_[0];
  }
  // The name column names a name it could not read.
  errors_.clear();
  ClickHeader(List(), 1);
  ASSERT_EQ(errors_.size(), 1U);
  const std::string& message = errors_[0];
  const std::string tail = "' is not a valid integer value";
  ASSERT_TRUE(message.size() > tail.size() + 1 && message.ends_with(tail)) << message;
  const std::vector<std::string> names = ShownColumn(List(), 1);
  EXPECT_NE(std::find(names.begin(), names.end(), message.substr(1, message.size() - tail.size() - 1)),
            names.end())
      << message;

  ClickHeader(List(), 2);
  EXPECT_EQ(ShownColumn(List(), 2),
            (std::vector<std::string>{"0", "2", "4", "10", "2441408", "2929688"}));
}

TEST_F(Win32Form1FolderTest, ComputeSavesABatchFileThatMovesEveryEntryIntoItsDisc) {
  ListFolder();
  saveAs_ = elsewhere_.Path("plan");
  Click(form_->Button2());
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  ASSERT_EQ(saveFilters_.size(), 1U);
  EXPECT_EQ(saveFilters_[0], "BAT|*.bat *.bat");
  EXPECT_EQ(form_->SaveDialog1().FileName, elsewhere_.Path("plan.bat"));

  // Sorted by size, the discs filled from the largest entry down.
  EXPECT_EQ(ShownColumn(List(), 1), (std::vector<std::string>{"c.dat", "b.txt", "50% off.txt",
                                                              "a folder", "big one.iso",
                                                              "big two.iso"}));
  EXPECT_EQ(ShownColumn(List(), 3), (std::vector<std::string>{"1", "1", "1", "1", "2", "1"}));
  // After a computation the disc column sorts too.
  ClickHeader(List(), 3);
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(ShownColumn(List(), 3), (std::vector<std::string>{"1", "1", "1", "1", "1", "2"}));

  const std::string script = ReadBytes(elsewhere_.Path("plan.bat"));
  const std::string discLines =
      "md \"" + tree_.Path("0001") + "\"\r\nmd \"" + tree_.Path("0002") + "\"\r\n";
  EXPECT_EQ(script.substr(0, discLines.size()), discLines);
  EXPECT_NE(script.find("move \"" + tree_.Path("50%% off.txt") + "\" \"" + tree_.Path("0001") +
                        "\"\r\n"),
            std::string::npos)
      << script;

  // Started from another folder: every path of the script is whole.
  ASSERT_EQ(RunCmd(elsewhere_.Root(), elsewhere_.Path("plan.bat")), 0U);
  std::vector<std::string> top;
  {
    FolderSearch search(tree_.Root());
    DirEntry entry;
    while (search.Next(entry)) top.push_back(entry.name);
  }
  std::sort(top.begin(), top.end());
  EXPECT_EQ(top, (std::vector<std::string>{"0001", "0002"}));
  for (const auto& [name, data] : small_) {
    EXPECT_EQ(ReadBytes(tree_.Path("0001/" + name)), data) << name;
  }
  EXPECT_EQ(FindFileSize(tree_.Path("0001\\big two.iso")), std::optional<int64_t>(3'000'000'000));
  EXPECT_EQ(FindFileSize(tree_.Path("0002\\big one.iso")), std::optional<int64_t>(2'500'000'000));
}

TEST_F(Win32Form1FolderTest, CancellingTheSaveDialogWritesNothing) {
  ListFolder();
  saveAs_ = std::nullopt;
  Click(form_->Button2());
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(form_->Memo1().Lines().front(), "md \"" + tree_.Path("0001") + "\"");
  EXPECT_TRUE(form_->SaveDialog1().FileName.empty());
  EXPECT_FALSE(FileExists(elsewhere_.Path("plan.bat")));
}

TEST_F(Win32Form1FolderTest, ASaveThatFailsReachesTheErrorBoxAndTheWindowCarriesOn) {
  ListFolder();
  saveAs_ = elsewhere_.Path("missing\\plan.bat");
  Click(form_->Button2());
  ASSERT_EQ(errors_.size(), 1U);
  EXPECT_EQ(errors_[0].rfind("Cannot create file \"" + *saveAs_ + "\". ", 0), 0U) << errors_[0];
  // And the next action works.
  errors_.clear();
  saveAs_ = elsewhere_.Path("plan.bat");
  Click(form_->Button2());
  EXPECT_TRUE(errors_.empty());
  EXPECT_TRUE(FileExists(elsewhere_.Path("plan.bat")));
}

// The survey held at its first report until it is told to stop.
void HoldSurvey(TForm1& form) {
  form.Survey().threads = 1;
  form.Survey().interval = std::chrono::milliseconds(0);
  form.Survey().progressHook = [](const SurveyProgress&, std::stop_token stop) {
    while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
}

TEST_F(Win32Form1FolderTest, EscapeCancelsASurveyShownInItsPanelAndNothingChanges) {
  HoldSurvey(*form_);
  bool panelShown = false;
  bool buttonsOff = false;
  bool timerRan = false;
  After(std::chrono::milliseconds(800), [&] {
    panelShown = ::IsWindowVisible(form_->SurveyPanel()) != 0;
    buttonsOff = !::IsWindowEnabled(form_->Button1()) && !::IsWindowEnabled(form_->Button2());
    // Escape wherever the focus is: here on the list.
    ::PostMessageW(form_->ListView1(), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    ::PostMessageW(form_->ListView1(), WM_KEYUP, VK_ESCAPE, static_cast<LPARAM>(0xC0010001));
    timerRan = true;
  });
  Click(form_->Button1());
  EXPECT_TRUE(timerRan);
  EXPECT_TRUE(panelShown);
  EXPECT_TRUE(buttonsOff);
  EXPECT_TRUE(errors_.empty());
  EXPECT_FALSE(form_->Surveying());
  EXPECT_EQ(RowCount(List()), 0);
  EXPECT_TRUE(form_->ChosenDir().empty());
  EXPECT_FALSE(::IsWindowVisible(form_->SurveyPanel()));
  EXPECT_TRUE(::IsWindowEnabled(form_->Button1()));
  EXPECT_TRUE(::IsWindowEnabled(form_->Button2()));
  // The next survey runs to its end.
  form_->Survey().progressHook = nullptr;
  ListFolder();
}

TEST_F(Win32Form1FolderTest, ClosingDuringASurveyStopsItAndQuitsWithZero) {
  HoldSurvey(*form_);
  After(std::chrono::milliseconds(300),
        [&] { ::PostMessageW(form_->Handle(), WM_CLOSE, 0, 0); });
  const auto started = std::chrono::steady_clock::now();
  Click(form_->Button1());
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  EXPECT_EQ(form_->Handle(), nullptr) << "the window is gone";
  EXPECT_FALSE(form_->Surveying());
  EXPECT_TRUE(form_->ChosenDir().empty());
  EXPECT_EQ(form_->Table().Count(), 0);
  MSG message{};
  ASSERT_TRUE(::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 0U);
}


// ---- the plan panel ----

// The toggle opens the panel below the form, which stays as it is; larger, the table and the
// panel share the room; closed again, the stored form is back.
TEST_F(Win32Form1Test, ToggleOpensThePanelBelowTheStoredForm) {
  const HWND form = form_->Handle();
  auto client = [&] {
    RECT area{};
    ::GetClientRect(form, &area);
    return std::pair<LONG, LONG>{area.right, area.bottom};
  };
  Click(form_->PanelToggle());
  EXPECT_TRUE(form_->PanelOpen());
  EXPECT_EQ(WindowText(form_->PanelToggle()), "▾ 规划");
  EXPECT_EQ(client(), (std::pair<LONG, LONG>{689, 287 + 250}));
  EXPECT_TRUE(::IsWindowVisible(form_->PlanPanel()));
  EXPECT_EQ(PlaceInForm(form_->PlanPanel()).top, 287);
  ExpectPlace(form_->ListView1(), ListView1Place);
  ExpectPlace(form_->Button1(), Button1Place);

  RECT frame{0, 0, 800, 737};
  ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongPtrW(form, GWL_STYLE)), FALSE, 0);
  ::SetWindowPos(form, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_EQ(client(), (std::pair<LONG, LONG>{800, 737}));
  ExpectPlace(form_->ListView1(), {8, 8, 688, 370});
  ExpectPlace(form_->Button1(), {702, 8, 73, 49});
  ExpectPlace(form_->PlanPanel(), {8, 387, 784, 342});

  ::SetWindowPos(form, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  MINMAXINFO limits{};
  ::SendMessageW(form, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  RECT least{0, 0, 10, 287 + 125};
  ::AdjustWindowRectEx(&least, static_cast<DWORD>(::GetWindowLongPtrW(form, GWL_STYLE)), FALSE, 0);
  EXPECT_EQ(limits.ptMinTrackSize.y, least.bottom - least.top) << "room for the choices and a bar or two";

  frame = {0, 0, 689, 537};
  ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongPtrW(form, GWL_STYLE)), FALSE, 0);
  ::SetWindowPos(form, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Click(form_->PanelToggle());
  EXPECT_FALSE(form_->PanelOpen());
  EXPECT_FALSE(::IsWindowVisible(form_->PlanPanel()));
  EXPECT_EQ(client(), (std::pair<LONG, LONG>{689, 287}));
  ExpectPlace(form_->ListView1(), ListView1Place);
}

// A folder whose plan changes with every choice. Sizes: photos 6 GB of three 2 GB files (too big
// for any disc as a whole), a.bin 3 GB, b.bin 2.5 GB, big.iso 5 GB (too big even alone), and a
// small file; the big ones sparse.
class Win32PlanPanelTest : public Win32Form1Test {
 protected:
  void SetUp() override {
    Win32Form1Test::SetUp();
    for (const char* photo : {"photos/1.jpg", "photos/2.jpg", "photos/3.jpg"}) {
      tree_.File(photo, 2'000'000'000);
    }
    tree_.File("a.bin", 3'000'000'000);
    tree_.File("b.bin", 2'500'000'000);
    tree_.File("big.iso", 5'000'000'000);
    tree_.Write("small.txt", "small");
    chosen_ = tree_.Root();
    Click(form_->PanelToggle());
    Click(form_->Button1());
    ASSERT_TRUE(errors_.empty()) << errors_.front();
  }

  std::map<std::string, std::string> Discs() {  // name → disc as shown
    std::map<std::string, std::string> discs;
    for (int row = 0; row < RowCount(List()); ++row) {
      discs[Utf8(CellText(List(), row, 1))] = Utf8(CellText(List(), row, 3));
    }
    return discs;
  }

  discsplit::testing::TempTree tree_;
};

// Closed at first, its defaults are the plan the compute button always made; a medium, the
// fewest discs and splitting, each chosen there, plan again at once, without a save dialog.
TEST_F(Win32PlanPanelTest, ChoicesPlanAgainAndTheBarsShowEachDisc) {
  EXPECT_EQ(SelectedText(Control(PlanMediumId)), "DVD 4589843 KB（默认）");
  EXPECT_EQ(SelectedText(Control(PlanStrategyId)), "大者优先");
  EXPECT_FALSE(Checked(Control(PlanSplitId)));
  EXPECT_EQ(WindowText(Control(PlanVerdictId)), "尚未计算");
  EXPECT_TRUE(BarTexts().empty());

  saveAs_ = std::nullopt;
  Click(form_->Button2());
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(Discs(), (std::map<std::string, std::string>{{"photos", "0"}, {"a.bin", "1"},
                                                          {"b.bin", "2"}, {"big.iso", "0"},
                                                          {"small.txt", "1"}}));
  EXPECT_EQ(WindowText(Control(PlanVerdictId)), "2 张光盘——已是最少");
  ASSERT_EQ(BarTexts().size(), 2U);
  EXPECT_EQ(BarTexts()[0], "第 1 盘：2 项，已用 2.79 GiB，剩余 1.58 GiB");
  EXPECT_EQ(::GetWindowLongPtrW(Control(PlanDiscFirstId), GWLP_USERDATA), 638) << "its fill in thousandths";
  EXPECT_TRUE(::IsWindowVisible(Control(PlanTooBigId)));
  EXPECT_TRUE(::IsWindowVisible(Control(PlanShowTooBigId)));
  const std::string tooBig = Utf8(WideFromSystem(form_->Shown()->plan.tooBig.empty() ? "" : TooBigText(form_->Shown()->plan)));
  EXPECT_EQ(WindowText(Control(PlanTooBigId)), tooBig);
  EXPECT_NE(tooBig.find("photos"), std::string::npos) << tooBig;
  EXPECT_NE(tooBig.find("big.iso"), std::string::npos) << tooBig;

  Choose(Control(PlanMediumId), MediumIndex("dvd+r"));
  Choose(Control(PlanStrategyId), 1);
  Click(Control(PlanSplitId));
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(saveFilters_.size(), 1U) << "no save dialog for a choice";
  EXPECT_EQ(form_->Shown()->choices,
            (PlanChoices{"dvd+r", PackStrategy::Fewest, true}));
  // The photos went in parts, each on a disc; only big.iso is left.
  const std::map<std::string, std::string> discs = Discs();
  EXPECT_EQ(discs.count("photos"), 0U);
  EXPECT_EQ(discs.at("big.iso"), "0");
  int parts = 0;
  for (const auto& [name, disc] : discs) {
    if (name.rfind("photos", 0) != 0) continue;
    ++parts;
    EXPECT_NE(disc, "0") << name;
  }
  EXPECT_EQ(parts, 3);
  EXPECT_EQ(WindowText(Control(PlanVerdictId)), "3 张光盘——已是最少");
  const std::vector<std::string> bars = BarTexts();
  ASSERT_EQ(bars.size(), 3U);
  for (size_t disc = 0; disc < bars.size(); ++disc) {
    EXPECT_EQ(bars[disc].rfind("第 " + std::to_string(disc + 1) + " 盘：", 0), 0U) << bars[disc];
    EXPECT_TRUE(::IsWindowVisible(Control(PlanDiscFirstId + static_cast<int>(disc))));
    const HWND bar = Control(PlanDiscFirstId + static_cast<int>(disc));
    EXPECT_EQ(TipText(form_->Tips(), form_->Handle(), bar), PlanPanelCaptions().barTip);
  }
  EXPECT_EQ(WindowText(form_->ChoicesLabel()), "DVD+R\r\n盘数最少，拆分");
  EXPECT_NE(WindowText(Control(PlanTooBigId)).find("big.iso"), std::string::npos);

  // Unsplit, the table holds the folder's own entries once more.
  Click(Control(PlanSplitId));
  EXPECT_EQ(Discs().count("photos"), 1U);
  EXPECT_TRUE(::IsWindowEnabled(form_->Button2()));
  EXPECT_EQ(WindowText(form_->ChoicesLabel()), "DVD+R\r\n盘数最少");
}

// A file too big for any disc goes in parts when the panel's box says so, and stands too big
// again when it no longer does; the box keeps its tip and the choice is remembered.
TEST_F(Win32PlanPanelTest, SplittingFilesCutsTheOneTooBigIntoParts) {
  const HWND splitFiles = Control(PlanSplitFilesId);
  ASSERT_NE(splitFiles, nullptr);
  EXPECT_EQ(WindowText(splitFiles), "拆分放不下的大文件");
  EXPECT_EQ(TipText(form_->Tips(), form_->Handle(), splitFiles), PlanPanelCaptions().splitFilesTip);
  EXPECT_FALSE(Checked(splitFiles));
  saveAs_ = std::nullopt;
  Click(form_->Button2());
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(Discs().at("big.iso"), "0");

  Click(splitFiles);
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_TRUE(Checked(splitFiles));
  EXPECT_TRUE(form_->Shown()->choices.splitFiles);
  EXPECT_EQ(form_->Settings().Read(settings_key::SplitFiles), "true");
  const DiscPlan& plan = form_->Shown()->plan;
  ASSERT_EQ(plan.spans.size(), 1U);
  EXPECT_EQ(plan.spans[0].path, "big.iso");
  EXPECT_EQ(plan.spans[0].parts.size(), 2U);
  // The parts, each on a disc; the photos go file by file; nothing is left on no disc.
  int parts = 0;
  for (const auto& [name, disc] : Discs()) {
    EXPECT_NE(disc, "0") << name;
    if (name.rfind("big.iso.part", 0) == 0) ++parts;
  }
  EXPECT_EQ(parts, 2);
  EXPECT_TRUE(plan.tooBig.empty());
  EXPECT_FALSE(::IsWindowVisible(Control(PlanTooBigId)));

  Click(splitFiles);
  EXPECT_FALSE(form_->Shown()->choices.splitFiles);
  EXPECT_TRUE(form_->Shown()->plan.spans.empty());
  EXPECT_EQ(Discs().at("big.iso"), "0");
}

// Never a plan made for other choices or another folder: a change plans again, the disc column
// with it; a new folder clears the plan; the catalogue is of the plan on show, or there is none.
TEST_F(Win32Form1Test, ThePanelNeverShowsAStalePlan) {
  struct Case {
    const char* change;
    std::vector<std::string> discs;  // sorted
    const char* verdict;
  };
  // On a DVD both fit on disc 1; on a CD of 650 MB each needs one of its own.
  const Case cases[] = {
      {"medium", {"1", "2"}, "2 张光盘——已是最少"},
      {"packing", {"1", "1"}, "1 张光盘——已是最少"},
      {"folder", {"    "}, "尚未计算"},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.change);
    Restart(true);
    discsplit::testing::TempTree dir;
    discsplit::testing::TempTree other;
    discsplit::testing::TempTree out;
    dir.File("a.bin", 400'000'000);
    dir.File("b.bin", 400'000'000);
    other.Write("c.bin", "c");
    Click(form_->PanelToggle());
    chosen_ = dir.Root();
    Click(form_->Button1());
    saveAs_ = std::nullopt;
    Click(form_->Button2());
    ASSERT_EQ(ShownColumn(List(), 3), (std::vector<std::string>{"1", "1"}));

    if (std::string(one.change) == "medium") {
      Choose(Control(PlanMediumId), MediumIndex("cd74"));
    } else if (std::string(one.change) == "packing") {
      Choose(Control(PlanStrategyId), 2);
    } else {
      chosen_ = other.Root();
      Click(form_->Button1());
    }
    ASSERT_TRUE(errors_.empty()) << errors_.front();
    std::vector<std::string> discs = ShownColumn(List(), 3);
    std::sort(discs.begin(), discs.end());
    EXPECT_EQ(discs, one.discs);
    EXPECT_EQ(WindowText(Control(PlanVerdictId)), one.verdict);
    EXPECT_EQ(BarTexts().size(), std::string(one.change) == "folder" ? 0U : std::stoul(one.discs.back()));

    const std::string catalogue = out.Path("plan.tsv");
    paths_ = {catalogue};
    Click(Action(PlanAction::SaveCatalog));
    if (std::string(one.change) == "folder") {
      EXPECT_EQ(errors_, (std::vector<std::string>{SystemText("请先选择目录并点“计算优化”，再按规划操作。")}));
      paths_.clear();
      EXPECT_FALSE(FileExists(catalogue));
      errors_.clear();
    } else {
      ASSERT_TRUE(errors_.empty()) << errors_.front();
      const std::string text = ReadBytes(catalogue);
      for (const char* disc : {"1", "2"}) {
        const auto expected = std::count(one.discs.begin(), one.discs.end(), disc);
        size_t found = 0;
        for (size_t at = text.find(std::string("\n") + disc + "\t"); at != std::string::npos;
             at = text.find(std::string("\n") + disc + "\t", at + 1)) {
          ++found;
        }
        EXPECT_EQ(found, static_cast<size_t>(expected)) << "disc " << disc << "\n" << text;
      }
    }
  }
}

// 只归档新增的内容: ticked with no catalogues it asks for them first, then plans only what the
// catalogue's discs lack, numbered on after them; the catalogues are named beside their button,
// all of them in its tip. Split files and only the new cannot go together: the refusal is an
// error and the boxes go back, whichever was ticked last.
TEST_F(Win32Form1Test, OnlyNewAsksForCataloguesAndRefusesSplitFiles) {
  discsplit::testing::TempTree dir;
  discsplit::testing::TempTree rounds;
  dir.Write("a.txt", "a");
  dir.Write("b.txt", "b");
  Click(form_->PanelToggle());
  const HWND onlyNew = Control(PlanOnlyNewId);
  const HWND splitFiles = Control(PlanSplitFilesId);
  const HWND catalogues = Control(PlanCataloguesId);
  ASSERT_NE(onlyNew, nullptr);
  EXPECT_EQ(WindowText(onlyNew), "只归档新增的内容");
  EXPECT_EQ(WindowText(Control(PlanChooseCataloguesId)), "之前的目录清单…");
  EXPECT_EQ(WindowText(catalogues), "（未选择目录清单）");
  EXPECT_FALSE(Checked(onlyNew));

  chosen_ = dir.Root();
  Click(form_->Button1());
  saveAs_ = std::nullopt;
  Click(form_->Button2());
  const std::string round1 = rounds.Path("round1.tsv");
  paths_ = {round1};
  Click(Action(PlanAction::SaveCatalog));
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  dir.Write("c.txt", "c");
  Click(form_->Button1());
  Click(form_->Button2());
  ASSERT_EQ(RowCount(List()), 3);

  const std::string refused = SystemText("“拆分放不下的大文件”和“只归档新增的内容”只能选一个。");
  // Split files first: the catalogues are asked for, then the pair refused.
  Click(splitFiles);
  questions_.clear();
  paths_ = {round1};
  Click(onlyNew);
  ASSERT_EQ(questions_.size(), 1U);
  EXPECT_EQ(questions_[0].kind, PathQuestion::Kind::Catalogues);
  EXPECT_EQ(errors_, std::vector<std::string>{refused});
  EXPECT_FALSE(Checked(onlyNew));
  EXPECT_TRUE(Checked(splitFiles));
  EXPECT_EQ(form_->Shown()->choices.after, std::vector<std::string>{});
  EXPECT_EQ(WindowText(catalogues), "（未选择目录清单）");
  errors_.clear();
  Click(splitFiles);

  questions_.clear();
  paths_ = {round1};
  Click(onlyNew);
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  ASSERT_EQ(questions_.size(), 1U);
  EXPECT_EQ(questions_[0].kind, PathQuestion::Kind::Catalogues);
  EXPECT_TRUE(Checked(onlyNew));
  EXPECT_EQ(form_->Shown()->choices.after, std::vector<std::string>{round1});
  EXPECT_EQ(form_->Settings().Read(settings_key::OnlyNew), "true");
  EXPECT_EQ(WindowText(catalogues), "round1.tsv");
  EXPECT_EQ(TipText(form_->Tips(), form_->Handle(), catalogues), Utf8(WideFromSystem(round1)));
  EXPECT_EQ(ShownColumn(List(), 1), std::vector<std::string>{"c.txt"});
  EXPECT_EQ(ShownColumn(List(), 3), std::vector<std::string>{"2"});
  EXPECT_EQ(BarTexts().size(), 1U);
  EXPECT_EQ(BarTexts()[0].rfind("第 2 盘：1 项", 0), 0U) << BarTexts()[0];
  const std::string summary = WindowText(form_->ChoicesLabel());
  EXPECT_EQ(summary.substr(summary.size() - std::string("只归档新增").size()), "只归档新增") << summary;

  // Only the new first: split files is refused and goes back.
  Click(splitFiles);
  EXPECT_EQ(errors_, std::vector<std::string>{refused});
  EXPECT_FALSE(Checked(splitFiles));
  EXPECT_TRUE(Checked(onlyNew));
  EXPECT_FALSE(form_->Shown()->choices.splitFiles);
  errors_.clear();

  // A cancelled choice of catalogues changes nothing; unticked, the whole folder again.
  paths_ = {std::nullopt};
  Click(Control(PlanChooseCataloguesId));
  EXPECT_EQ(form_->Shown()->choices.after, std::vector<std::string>{round1});
  Click(onlyNew);
  EXPECT_FALSE(Checked(onlyNew));
  EXPECT_EQ(RowCount(List()), 3);
  EXPECT_EQ(ShownColumn(List(), 3), (std::vector<std::string>{"1", "1", "1"}));
  EXPECT_EQ(WindowText(catalogues), "round1.tsv") << "kept for the next time";
}

// 每张盘附上索引, on by default and shown where the build makes images: on, each image carries
// the set's catalogue; left out, the discs hold the folder's files alone.
TEST_F(Win32Form1Test, ImagesCarryTheDiscIndexUnlessLeftOut) {
  const HWND index = Control(PlanDiscIndexId);
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(WindowText(index), "每张盘附上索引");
  EXPECT_TRUE(Checked(index));
  if (!Form1Actions::MakesImages()) {
    Click(form_->PanelToggle());
    EXPECT_FALSE(::IsWindowVisible(index));
    GTEST_SKIP() << "this build makes no images";
  }
  EXPECT_EQ(TipText(form_->Tips(), form_->Handle(), index), PlanPanelCaptions().discIndexTip);
  for (const bool chosen : {true, false}) {
    SCOPED_TRACE(chosen ? "chosen" : "left out");
    Restart(true);
    discsplit::testing::TempTree dir;
    discsplit::testing::TempTree out;
    dir.Write("a.txt", std::string(5000, 'a'));
    dir.Write("d/b.bin", std::string(7000, 'b'));
    Click(form_->PanelToggle());
    EXPECT_TRUE(::IsWindowVisible(Control(PlanDiscIndexId)));
    chosen_ = dir.Root();
    Click(form_->Button1());
    saveAs_ = std::nullopt;
    Click(form_->Button2());
    if (!chosen) Click(Control(PlanDiscIndexId));
    EXPECT_EQ(Checked(Control(PlanDiscIndexId)), chosen);
    EXPECT_EQ(form_->Settings().Read(settings_key::DiscIndex),
              chosen ? std::nullopt : std::optional<std::string>("false"));

    const std::string images = out.Path("images");
    paths_ = {images};
    Click(Action(PlanAction::MakeImages));
    ASSERT_TRUE(errors_.empty()) << errors_.front();
    EXPECT_EQ(form_->Shown()->choices.discIndex, chosen);
    EXPECT_EQ(form_->Shown()->index != nullptr, chosen);
    EXPECT_EQ(WindowText(Control(PlanVerdictId)).find("SHA256SUMS") != std::string::npos, chosen);
    std::vector<std::string> isos;
    for (const auto& file : std::filesystem::directory_iterator(std::filesystem::path(WideFromSystem(images)))) {
      isos.push_back(JoinPath(images, SystemText(Utf8(file.path().filename().wstring()))));
    }
    ASSERT_EQ(isos.size(), 1U);
    const std::string image = ReadBytes(isos[0]);
    // The index's catalogue names every file with its disc.
    EXPECT_EQ(image.find("\n1\td/b.bin\t") != std::string::npos, chosen);
    EXPECT_EQ(image.find("SHA256SUMS") != std::string::npos, chosen);
  }
}

// The catalogue, saved with checksums, and a copy of a disc checked against it until one byte
// changes; a folder whose name does not say its disc asks for the number.
TEST_F(Win32Form1Test, CatalogueAndCheckOfAFolder) {
  discsplit::testing::TempTree dir;
  discsplit::testing::TempTree out;
  std::mt19937 random(7);
  std::string bytes(70000, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  // A name beyond ASCII that both code pages hold: the catalogue and the report keep it whole.
  const std::string cafe = SystemText("d/café.bin");
  dir.Write("a.txt", std::string(5000, 'a'));
  dir.Write(cafe, bytes);
  dir.Write("c d.txt", "c");
  Click(form_->PanelToggle());
  // Before a plan, the actions say what to do first.
  Click(Action(PlanAction::SaveCatalog));
  EXPECT_EQ(errors_, (std::vector<std::string>{SystemText("请先选择目录并点“计算优化”，再按规划操作。")}));
  errors_.clear();

  chosen_ = dir.Root();
  Click(form_->Button1());
  saveAs_ = std::nullopt;
  Click(form_->Button2());
  const std::string catalogue = out.Path("plan.tsv");
  paths_ = {catalogue};
  Click(Control(PlanChecksumsId));
  Click(Action(PlanAction::SaveCatalog));
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  ASSERT_EQ(questions_.size(), 1U);
  EXPECT_EQ(questions_[0].kind, PathQuestion::Kind::SaveFile);
  EXPECT_EQ(information_, (std::vector<std::string>{SystemText("目录清单已保存到 ") + catalogue + SystemText("。")}));
  // Each file with its checksum.
  const std::string text = ReadBytes(catalogue);
  const size_t line = text.find("\n1\t" + cafe + "\t70000\t");
  ASSERT_NE(line, std::string::npos) << text;
  std::vector<std::string> fields;
  for (size_t at = line + 1, end = 0; end != std::string::npos && at < text.size(); at = end + 1) {
    end = text.find_first_of("\t\n", at);
    fields.push_back(text.substr(at, end == std::string::npos ? end : end - at));
    if (end != std::string::npos && text[end] == '\n') break;
  }
  ASSERT_GE(fields.size(), 5U) << text;
  EXPECT_EQ(fields[4].size(), 64U) << text;

  // The copy of disc 1, as a burned disc holds it.
  const std::string disc = out.Path("0001");
  out.Write("0001/a.txt", std::string(5000, 'a'));
  out.Write("0001/" + cafe, bytes);
  out.Write("0001/c d.txt", "c");
  struct Case {
    std::string folder;
    std::optional<std::string> number;  // asked when the name does not say
    std::string report;
    bool matches;
  };
  const std::vector<Case> cases = {
      {disc, std::nullopt, "第 1 张盘与目录清单相符：3 个文件，比较了大小和内容", true},
      {out.Path("copy"), "1", "第 1 张盘与目录清单相符：3 个文件，比较了大小和内容", true},
      {disc, std::nullopt,
       "内容不同：d/café.bin\n第 1 张盘与目录清单不符：1 处问题（共 3 个文件，比较了大小和内容）", false},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.folder);
    if (one.number) {
      out.Write("copy/a.txt", std::string(5000, 'a'));
      out.Write("copy/" + cafe, bytes);
      out.Write("copy/c d.txt", "c");
    }
    if (!one.matches) {
      std::string changed = bytes;
      changed[1000] = static_cast<char>(changed[1000] ^ 1);
      out.Write("0001/" + cafe, changed);
    }
    notices_.clear();
    information_.clear();
    questions_.clear();
    paths_ = {catalogue, one.folder};
    if (one.number) paths_.push_back(*one.number);
    Click(Action(PlanAction::VerifyDisc));
    ASSERT_TRUE(errors_.empty()) << errors_.front();
    EXPECT_EQ(notices_, (std::vector<std::string>{SystemText(one.report)}));
    // A disc that does not match is no success: a warning.
    EXPECT_EQ(information_.size(), one.matches ? 1U : 0U);
    ASSERT_GE(questions_.size(), 2U);
    EXPECT_EQ(questions_[0].kind, PathQuestion::Kind::OpenFile);
    EXPECT_EQ(questions_[1].kind, PathQuestion::Kind::DiscToCheck);
    EXPECT_EQ(questions_.size(), one.number ? 3U : 2U);
  }
}

// The whole way a Windows user goes: a DVD+R, the fewest discs and splitting chosen in the panel;
// the verdict and the bars; the catalogue with checksums; each disc's image, as large as the plan
// counted (the disc index's room kept); an image checked against the catalogue, then again with
// one byte of it changed; and the path lists, which name every source as it is.
TEST_F(Win32Form1Test, SplitPlanToImagesCheckedAgainstItsCatalogue) {
  discsplit::testing::TempTree dir;
  discsplit::testing::TempTree out;
  // photos is too big for one DVD+R (4,700,372,992 bytes) and goes in parts; the checked file
  // cannot join 1.jpg, so its disc is a small one to read. Its name is beyond ASCII: Chinese
  // where the code page holds it, accented otherwise.
  dir.File("photos/1.jpg", 4'690'000'000);
  dir.File("photos/2.jpg", 150'000'000);
  const std::string name = Utf8FromSystemText(SystemText("照片 数据.bin")) == "照片 数据.bin"
                               ? "照片 数据.bin"
                               : "café données.bin";
  std::mt19937 random(11);
  std::string bytes(12'000'000, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  dir.Write(SystemText("photos/" + name), bytes);
  dir.Write("a b.txt", std::string(3000, 'a'));

  Click(form_->PanelToggle());
  chosen_ = dir.Root();
  Click(form_->Button1());
  Choose(Control(PlanMediumId), MediumIndex("dvd+r"));
  Choose(Control(PlanStrategyId), 1);
  Click(Control(PlanSplitId));
  saveAs_ = std::nullopt;
  Click(form_->Button2());
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  ASSERT_TRUE(form_->Shown().has_value());
  const DiscPlan& plan = form_->Shown()->plan;
  EXPECT_EQ(form_->Shown()->choices, (PlanChoices{"dvd+r", PackStrategy::Fewest, true}));
  ASSERT_EQ(plan.discCount, 2);
  ASSERT_TRUE(plan.inSectors);
  EXPECT_TRUE(plan.tooBig.empty());
  EXPECT_EQ(WindowText(Control(PlanVerdictId)), "2 张光盘——已是最少");
  const std::vector<std::string> bars = BarTexts();
  ASSERT_EQ(bars.size(), 2U);
  for (size_t disc = 0; disc < bars.size(); ++disc) {
    EXPECT_EQ(bars[disc].rfind("第 " + std::to_string(disc + 1) + " 盘：", 0), 0U) << bars[disc];
    EXPECT_GT(::GetWindowLongPtrW(Control(PlanDiscFirstId + static_cast<int>(disc)), GWLP_USERDATA), 0);
  }
  const std::vector<std::string> names = ShownColumn(List(), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "photos"), 0) << "photos goes in parts";

  const std::string catalogue = out.Path("plan.tsv");
  paths_ = {catalogue};
  Click(Control(PlanChecksumsId));
  Click(Action(PlanAction::SaveCatalog));
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  ASSERT_TRUE(FileExists(catalogue));

  // The images, one a disc, each of the sectors the plan counted.
  const std::string images = out.Path("images");
  questions_.clear();
  information_.clear();
  paths_ = {images};
  ASSERT_NE(Action(PlanAction::MakeImages), nullptr) << "this build makes images";
  Click(Action(PlanAction::MakeImages));
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  ASSERT_EQ(questions_.size(), 1U);
  EXPECT_EQ(questions_[0].kind, PathQuestion::Kind::Folder);
  EXPECT_EQ(information_.size(), 1U);
  std::vector<std::string> isos;
  for (const auto& file : std::filesystem::directory_iterator(std::filesystem::path(WideFromSystem(images)))) {
    isos.push_back(JoinPath(images, SystemText(Utf8(file.path().filename().wstring()))));
  }
  std::sort(isos.begin(), isos.end());
  ASSERT_EQ(isos.size(), 2U);
  for (size_t disc = 0; disc < isos.size(); ++disc) {
    EXPECT_EQ(DiscNumberFromName(isos[disc]), static_cast<int32_t>(disc + 1)) << isos[disc];
    EXPECT_EQ(FindFileSize(isos[disc]), plan.discs[disc].used * 2048) << isos[disc];
  }

  // Which image holds the file, and where; the smaller first.
  const std::string needle = bytes.substr(30000, 64);
  std::optional<std::pair<size_t, int64_t>> found;
  std::vector<size_t> order = {0, 1};
  if (plan.discs[1].used < plan.discs[0].used) std::swap(order[0], order[1]);
  for (const size_t disc : order) {
    if (found) break;
    std::ifstream in(isos[disc], std::ios::binary);
    std::string chunk;
    const std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end());
    for (int64_t start = 0; in && !found; start += static_cast<int64_t>(chunk.size()) - static_cast<int64_t>(needle.size())) {
      in.seekg(start);
      chunk.assign(4 << 20, '\0');
      in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      chunk.resize(static_cast<size_t>(in.gcount()));
      if (chunk.size() < needle.size()) break;
      const auto at = std::search(chunk.begin(), chunk.end(), searcher);
      if (at != chunk.end()) found = std::make_pair(disc, start + (at - chunk.begin()));
      in.clear();
      if (static_cast<int64_t>(chunk.size()) < (4 << 20)) break;
    }
  }
  ASSERT_TRUE(found.has_value()) << "no image holds " << name;
  const std::string image = isos[found->first];
  const int disc = static_cast<int>(found->first) + 1;

  struct Case {
    bool changed;
    std::string report;  // its start
  };
  const Case cases[] = {
      {false, "第 " + std::to_string(disc) + " 张盘与目录清单相符："},
      {true, "内容不同：photos/" + name + "\n第 " + std::to_string(disc) + " 张盘与目录清单不符：1 处问题"},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.changed ? "changed" : "as made");
    if (one.changed) {
      std::fstream file(image, std::ios::binary | std::ios::in | std::ios::out);
      file.seekp(found->second + 10);
      file.put(static_cast<char>(needle[10] ^ 1));
      ASSERT_TRUE(file.good());
    }
    notices_.clear();
    information_.clear();
    paths_ = {catalogue, image};
    Click(Action(PlanAction::VerifyDisc));
    ASSERT_TRUE(errors_.empty()) << errors_.front();
    ASSERT_EQ(notices_.size(), 1U);
    EXPECT_EQ(notices_[0].rfind(SystemText(one.report), 0), 0U) << Utf8FromSystemText(notices_[0]);
    EXPECT_EQ(information_.size(), one.changed ? 0U : 1U);
  }

  // The path lists: one a disc and their script, every source named exactly.
  const std::string lists = out.Path("lists");
  paths_ = {lists};
  Click(Action(PlanAction::WritePathLists));
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_TRUE(FileExists(JoinPath(lists, "make-discs.sh")));
  size_t grafts = 0;
  size_t indexFiles = 0;
  for (const char* list : {"0001.list", "0002.list"}) {
    const std::string text = ReadBytes(JoinPath(lists, list));
    EXPECT_FALSE(text.empty()) << list;
    for (size_t at = 0, end = 0; at < text.size(); at = end + 1) {
      end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(at, end - at);
      // "/disc path=source", with '\' and '=' in either escaped by a '\'.
      std::string source;
      bool escaped = false;
      bool past = false;
      for (const char c : line) {
        if (!escaped && c == '\\') {
          escaped = true;
          continue;
        }
        if (past) source += c;
        if (!escaped && c == '=') past = true;
        escaped = false;
      }
      // The disc index is made beside the list, the rest is the folder's.
      const std::string made = JoinPath(lists, std::string(list).substr(0, 4) + ".files");
      if (IsWithinFolder(source, made)) {
        ++indexFiles;
      } else {
        EXPECT_TRUE(IsWithinFolder(source, dir.Root())) << line;
        ++grafts;
      }
      EXPECT_TRUE(FileExists(source) || DirectoryExists(source)) << line;
    }
  }
  EXPECT_GE(grafts, 3U);
  EXPECT_EQ(indexFiles, 6U) << "each disc's index: its catalogue and SHA256SUMS";
}

// Long work shows its box after a moment, takes no other action meanwhile, and Escape stops it:
// nothing is written; closing the window stops it too, and the program quits with 0.
TEST_F(Win32Form1Test, LongWorkShowsItsBoxAndStopsOnEscapeOrClose) {
  discsplit::testing::TempTree dir;
  discsplit::testing::TempTree out;
  // Reading it for its checksum takes a while.
  dir.File("big.bin", 4'000'000'000);
  Click(form_->PanelToggle());
  chosen_ = dir.Root();
  Click(form_->Button1());
  saveAs_ = std::nullopt;
  Click(form_->Button2());
  Click(Control(PlanChecksumsId));
  for (const bool close : {false, true}) {
    SCOPED_TRACE(close ? "closed" : "escape");
    const std::string catalogue = out.Path(close ? "closed.tsv" : "escaped.tsv");
    paths_ = {catalogue};
    bool boxShown = false;
    bool actionsOff = false;
    std::string boxTitle;
    Poll([&] {
      if (!::IsWindowVisible(form_->SurveyPanel())) return false;
      boxShown = true;
      boxTitle = WindowText(::GetWindow(form_->SurveyPanel(), GW_CHILD));
      actionsOff = !::IsWindowEnabled(form_->Button1()) && !::IsWindowEnabled(Control(PlanMediumId)) &&
                   !::IsWindowEnabled(Action(PlanAction::VerifyDisc));
      // A click meanwhile starts nothing.
      Click(Action(PlanAction::VerifyDisc));
      if (close) {
        ::PostMessageW(form_->Handle(), WM_CLOSE, 0, 0);
      } else {
        ::PostMessageW(form_->ListView1(), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
        ::PostMessageW(form_->ListView1(), WM_KEYUP, VK_ESCAPE, static_cast<LPARAM>(0xC0010001));
      }
      return true;
    });
    const auto started = std::chrono::steady_clock::now();
    Click(Action(PlanAction::SaveCatalog));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_TRUE(boxShown);
    EXPECT_EQ(boxTitle, "目录清单");
    EXPECT_TRUE(actionsOff);
    EXPECT_FALSE(form_->Busy());
    EXPECT_FALSE(FileExists(catalogue));
    EXPECT_TRUE(errors_.empty());
    EXPECT_TRUE(notices_.empty());
    if (close) {
      EXPECT_EQ(form_->Handle(), nullptr) << "the window is gone";
      MSG message{};
      ASSERT_TRUE(::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
      EXPECT_EQ(message.wParam, 0U);
    } else {
      EXPECT_FALSE(::IsWindowVisible(form_->SurveyPanel()));
      EXPECT_TRUE(::IsWindowEnabled(form_->Button1()));
      EXPECT_TRUE(::IsWindowEnabled(Action(PlanAction::SaveCatalog)));
    }
  }
}

// More discs than the panel has room for: the bars scroll, and a bar reached by the keyboard is
// scrolled into view; a new plan starts at the top.
TEST_F(Win32Form1Test, ManyBarsScrollToTheOneInFocus) {
  discsplit::testing::TempTree dir;
  for (int i = 1; i <= 12; ++i) dir.File("part " + std::to_string(i) + ".bin", 4'000'000'000);
  Click(form_->PanelToggle());
  chosen_ = dir.Root();
  Click(form_->Button1());
  saveAs_ = std::nullopt;
  Click(form_->Button2());
  ASSERT_EQ(BarTexts().size(), 12U);
  const HWND bars = Control(PlanBarsId);
  RECT view{};
  ::GetClientRect(bars, &view);
  auto placeOf = [&](HWND bar) {
    RECT place{};
    ::GetWindowRect(bar, &place);
    ::MapWindowPoints(nullptr, bars, reinterpret_cast<POINT*>(&place), 2);
    return place;
  };
  const HWND last = Control(PlanDiscFirstId + 11);
  ASSERT_GT(placeOf(last).bottom, view.bottom) << "the last bar starts out of view";
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  ASSERT_TRUE(::GetScrollInfo(bars, SB_VERT, &info));
  EXPECT_GT(info.nMax + 1, static_cast<int>(info.nPage));
  ::SetFocus(last);
  EXPECT_GE(placeOf(last).top, 0);
  EXPECT_LE(placeOf(last).bottom, view.bottom);
  // The others followed: the first is out of view above.
  EXPECT_LT(placeOf(Control(PlanDiscFirstId)).top, 0);
  Choose(Control(PlanStrategyId), 2);
  ASSERT_EQ(BarTexts().size(), 12U);
  EXPECT_GT(placeOf(Control(PlanDiscFirstId)).top, 0);
}

// What a disc holds, in a list of its own over the window: from its bar, from a row of the table
// and, for what fits on no disc, from the button beside it.
TEST_F(Win32Form1Test, ADiscsContentsFromItsBarARowOrTheEntriesOnNoDisc) {
  discsplit::testing::TempTree dir;
  dir.File("b dir/b.bin", 2'500'000'000);
  dir.File("a.bin", 3'000'000'000);
  dir.Write("clip one.avi", "1");
  dir.File("big.iso", 4'700'000'256);
  Click(form_->PanelToggle());
  chosen_ = dir.Root();
  Click(form_->Button1());
  saveAs_ = std::nullopt;
  Click(form_->Button2());
  ASSERT_EQ(BarTexts().size(), 2U);

  // Opens the view with `open`, reads it and closes it.
  auto seen = [&](const std::function<void()>& open) {
    std::vector<std::string> lines;
    bool ownerOff = false;
    Poll([&] {
      const HWND view = ::FindWindowW(DiscContentsClass, nullptr);
      if (view == nullptr || !::IsWindowVisible(view)) return false;
      ownerOff = !::IsWindowEnabled(form_->Handle());
      lines.push_back(WindowText(view));
      lines.push_back(WindowText(::GetDlgItem(view, DiscContentsHeadingId)));
      const HWND list = ::GetDlgItem(view, DiscContentsListId);
      for (int row = 0; row < RowCount(list); ++row) {
        LVITEMW item{};
        item.mask = LVIF_INDENT;
        item.iItem = row;
        ::SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        lines.push_back(std::string(static_cast<size_t>(item.iIndent) * 2, ' ') + Utf8(CellText(list, row, 0)) +
                        "|" + Utf8(CellText(list, row, 2)) + "|" + Utf8(CellText(list, row, 3)));
      }
      ::PostMessageW(view, WM_CLOSE, 0, 0);
      return true;
    });
    open();
    EXPECT_TRUE(ownerOff) << "the window waits while the view shows";
    EXPECT_TRUE(::IsWindowEnabled(form_->Handle()));
    EXPECT_EQ(::FindWindowW(DiscContentsClass, nullptr), nullptr);
    return lines;
  };
  const std::vector<std::string> disc2 = {
      "第 2 盘", "第 2 盘：1 项，1 个文件，共 2.33 GiB；已用 2.33 GiB，剩余 2.05 GiB",
      "b dir|2,441,408|1", "  b.bin|2,441,408|"};
  EXPECT_EQ(seen([&] { Click(Control(PlanDiscFirstId + 1)); }), disc2);
  // A double click on b dir's row.
  const std::vector<std::string> names = ShownColumn(List(), 1);
  const int row = static_cast<int>(std::find(names.begin(), names.end(), "b dir") - names.begin());
  ASSERT_LT(row, static_cast<int>(names.size()));
  NMITEMACTIVATE activate{};
  activate.hdr.hwndFrom = List();
  activate.hdr.idFrom = ListView1Id;
  activate.hdr.code = NM_DBLCLK;
  activate.iItem = row;
  EXPECT_EQ(seen([&] {
              ::SendMessageW(form_->Handle(), WM_NOTIFY, ListView1Id, reinterpret_cast<LPARAM>(&activate));
            }),
            disc2);
  EXPECT_EQ(seen([&] { Click(Control(PlanShowTooBigId)); }),
            (std::vector<std::string>{"放不进任何一张光盘的项目", "放不进任何一张光盘：1 项，1 个文件，共 4.38 GiB",
                                      "big.iso|4,589,844|"}));
  EXPECT_TRUE(errors_.empty());
}

// ---- what the window remembers, and drops ----

// The choices and the folders used outlive the window, in %APPDATA%\discsplit\discsplit.ini; the
// next window shows them, and still opens at its own size with the panel closed.
TEST_F(Win32Form1Test, SettingsSurviveARestart) {
  discsplit::testing::TempTree dir;
  discsplit::testing::TempTree out;
  dir.Write("a.bin", "a");
  const std::wstring file = form_->Settings().File();
  wchar_t appData[MAX_PATH] = {};
  ::GetEnvironmentVariableW(L"APPDATA", appData, MAX_PATH);
  EXPECT_EQ(file, std::wstring(appData) + L"\\discsplit\\discsplit.ini");
  Click(form_->PanelToggle());
  Choose(Control(PlanMediumId), MediumIndex("bd25"));
  Choose(Control(PlanStrategyId), 2);
  Click(Control(PlanSplitId));
  chosen_ = dir.Root();
  Click(form_->Button1());
  saveAs_ = std::nullopt;
  Click(form_->Button2());
  paths_ = {out.Path("plan.html")};
  Click(Action(PlanAction::SaveCatalog));
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  form_.reset();

  auto value = [&](const wchar_t* section, const wchar_t* name) {
    wchar_t text[1024] = {};
    ::GetPrivateProfileStringW(section, name, L"<none>", text, 1024, file.c_str());
    return std::wstring(text);
  };
  EXPECT_EQ(value(L"plan", L"medium"), L"bd25");
  EXPECT_EQ(value(L"plan", L"packing"), L"in-order");
  EXPECT_EQ(value(L"plan", L"split"), L"true");
  EXPECT_EQ(value(L"folders", L"catalogues"), WideFromSystem(out.Root()));
  EXPECT_EQ(ReadBytes(SystemPath(file)).substr(0, 2), "\xFF\xFE") << "UTF-16, whatever the code page";

  Restart(false);
  RECT client{};
  ::GetClientRect(form_->Handle(), &client);
  EXPECT_EQ(client.right, 689);
  EXPECT_EQ(client.bottom, 287);
  EXPECT_FALSE(form_->PanelOpen());
  EXPECT_EQ(SelectedText(Control(PlanMediumId)), "BD25");
  EXPECT_EQ(SelectedText(Control(PlanStrategyId)), "按名称顺序");
  EXPECT_TRUE(Checked(Control(PlanSplitId)));
  EXPECT_EQ(WindowText(form_->ChoicesLabel()), "BD25\r\n按名称顺序，拆分");
  // The catalogue's dialog opens where the last one went.
  chosen_ = dir.Root();
  Click(form_->Button1());
  Click(form_->Button2());
  paths_ = {std::nullopt};
  Click(Action(PlanAction::SaveCatalog));
  ASSERT_EQ(questions_.size(), 2U);
  EXPECT_EQ(questions_[1].start, out.Root());
}

// A value the store cannot find is none, an empty one is empty, and a name outside the code page
// reads as none rather than as a look-alike.
TEST(Win32Settings, ReadsWhatItWroteAndNothingElse) {
  discsplit::testing::TempTree home;
  IniSettingsStore store(WideFromSystem(home.Path("deeper\\discsplit.ini")));
  EXPECT_EQ(store.Read("plan/medium"), std::nullopt);
  store.Write("plan/medium", "cd80");
  store.Write("folders/images", home.Root());
  store.Write("plan/split", "");
  store.Write("alone", "x");
  EXPECT_EQ(store.Read("plan/medium"), std::optional<std::string>("cd80"));
  EXPECT_EQ(store.Read("folders/images"), std::optional<std::string>(home.Root()));
  EXPECT_EQ(store.Read("plan/split"), std::optional<std::string>(""));
  EXPECT_EQ(store.Read("alone"), std::optional<std::string>("x"));
  EXPECT_EQ(store.Read("plan/packing"), std::nullopt);
  ::WritePrivateProfileStringW(L"folders", L"verify", L"C:\\\x0436\x4E2D\x00E9", store.File().c_str());
  std::string expected;
  const bool fits = win32::ToAnsi(L"C:\\\x0436\x4E2D\x00E9", expected);
  EXPECT_EQ(store.Read("folders/verify"), fits ? std::optional(expected) : std::nullopt);
  // No file, nothing remembered and nothing fails.
  IniSettingsStore nowhere{std::wstring()};
  nowhere.Write("plan/medium", "cd80");
  EXPECT_EQ(nowhere.Read("plan/medium"), std::nullopt);
}

// A folder dropped from Explorer lists as the chooser's would; a file, or two things, do nothing.
TEST_F(Win32Form1Test, ADroppedFolderLists) {
  discsplit::testing::TempTree dir;
  dir.Write("one.bin", "1");
  dir.Write("sub/two.bin", std::string(3000, 'x'));
  EXPECT_NE(::GetWindowLongPtrW(form_->Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
  Drop(form_->Handle(), {dir.Path("one.bin")});
  Drop(form_->Handle(), {dir.Root(), dir.Path("sub")});
  EXPECT_EQ(RowCount(List()), 0);
  EXPECT_TRUE(form_->ChosenDir().empty());
  Drop(form_->Handle(), {dir.Root()});
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(form_->ChosenDir(), dir.Root());
  std::vector<std::string> names = ShownColumn(List(), 1);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"one.bin", "sub"}));
  // The next chooser opens there, as after a choice of its own.
  chosen_ = std::nullopt;
  Click(form_->Button1());
  EXPECT_EQ(chooserStarts_, (std::vector<std::string>{dir.Root()}));
}

// ---- language ----

// DISCSPLIT_LANG decides when set; otherwise the user's language of Windows' own texts: English
// for every English, Chinese for the rest.
TEST(Win32Language, FromDiscsplitLangThenTheUsersLanguage) {
  struct Case {
    std::optional<std::string> asked;
    LANGID ui;
    Language language;
  };
  const Case cases[] = {
      {std::nullopt, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), Language::English},
      {std::nullopt, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK), Language::English},
      {std::nullopt, MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED), Language::Chinese},
      {std::nullopt, MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL), Language::Chinese},
      {std::nullopt, MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), Language::Chinese},
      {"", MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), Language::English},
      {"en", MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED), Language::English},
      {"en_GB", MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), Language::English},
      {"zh", MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), Language::Chinese},
      {"fr", MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), Language::Chinese},
  };
  for (const Case& one : cases) {
    EXPECT_EQ(WindowLanguage(one.asked, one.ui), one.language)
        << (one.asked ? *one.asked : "unset") << " " << one.ui;
  }
}

// The stored captions and every text of the panel in each language; the title stays "Form1",
// every caption fits its control, and no control of the open panel covers another.
TEST(Win32Language, CaptionsInEachLanguageFitTheirControls) {
  struct Case {
    Language language;
    std::vector<std::string> buttons;  // Button1, Button2, the toggle closed and open
    std::vector<std::string> headers;
    std::vector<std::string> panel;  // the medium's and the packing's labels, split, the first action
    // Split files, the index, only the new, its button and the catalogues it chose.
    std::vector<std::string> choices;
  };
  const Case cases[] = {
      {Language::Chinese,
       {"选择目录", "计算优化", "▸ 规划", "▾ 规划"},
       {"类型", "名称", "光盘中占用大小(单位KB)", "盘号"},
       {"光盘：", "分配：", "拆分放不下的目录", "保存目录清单…"},
       {"拆分放不下的大文件", "每张盘附上索引", "只归档新增的内容", "之前的目录清单…", "（未选择目录清单）"}},
      {Language::English,
       {"Open folder", "Compute", "▸ Plan", "▾ Plan"},
       {"Kind", "Name", "Size on disc (KB)", "Disc"},
       {"Disc:", "Packing:", "Split folders too big for a disc", "Save catalogue..."},
       {"Split files too big for a disc", "Put an index on every disc", "Only what is not yet on discs",
        "Earlier catalogues...", "(no catalogues chosen)"}},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.language == Language::English ? "English" : "Chinese");
    const discsplit::testing::InLanguage language(one.language);
    TForm1 form(::GetModuleHandleW(nullptr), std::wstring());
    ::ShowWindow(form.Handle(), SW_SHOWNOACTIVATE);
    EXPECT_EQ(WindowText(form.Handle()), "Form1");
    EXPECT_EQ(WindowText(form.Button1()), one.buttons[0]);
    EXPECT_EQ(WindowText(form.Button2()), one.buttons[1]);
    EXPECT_EQ(WindowText(form.PanelToggle()), one.buttons[2]);
    // Inside a button's edges and its focus rectangle.
    const int edges = 2 * (::GetSystemMetrics(SM_CXEDGE) + 1);
    for (HWND button : {form.Button1(), form.Button2(), form.PanelToggle()}) {
      RECT place{};
      ::GetClientRect(button, &place);
      EXPECT_LE(TextWidth(form.Font(), WideFromUtf8(WindowText(button))) + edges, place.right)
          << WindowText(button);
    }
    const HWND list = form.ListView1();
    for (int column = 0; column < ColumnCount; ++column) {
      wchar_t text[64] = {};
      LVCOLUMNW settings{};
      settings.mask = LVCF_TEXT | LVCF_WIDTH;
      settings.pszText = text;
      settings.cchTextMax = static_cast<int>(std::size(text));
      ASSERT_TRUE(::SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&settings)));
      EXPECT_EQ(Utf8(text), one.headers[static_cast<size_t>(column)]);
      EXPECT_LE(TextWidth(form.Font(), text) + 12, settings.cx) << Utf8(text);
    }
    const RECT choices = PlaceInForm(form.ChoicesLabel());
    const std::string summary = WindowText(form.ChoicesLabel());
    for (size_t at = 0, end = 0; end != std::string::npos; at = end + 2) {
      end = summary.find("\r\n", at);
      const std::string line = summary.substr(at, end == std::string::npos ? end : end - at);
      EXPECT_LE(TextWidth(form.Font(), WideFromUtf8(line)), choices.right - choices.left) << line;
    }

    Click(form.PanelToggle());
    EXPECT_EQ(WindowText(form.PanelToggle()), one.buttons[3]);
    EXPECT_EQ(WindowText(form.PlanControl(PlanMediumLabelId)), one.panel[0]);
    EXPECT_EQ(WindowText(form.PlanControl(PlanStrategyLabelId)), one.panel[1]);
    EXPECT_EQ(WindowText(form.PlanControl(PlanSplitId)), one.panel[2]);
    EXPECT_EQ(WindowText(form.PlanControl(PlanActionFirstId)), one.panel[3]);
    const int choiceIds[] = {PlanSplitFilesId, PlanDiscIndexId, PlanOnlyNewId, PlanChooseCataloguesId,
                             PlanCataloguesId};
    for (size_t i = 0; i < std::size(choiceIds); ++i) {
      const HWND choice = form.PlanControl(choiceIds[i]);
      if (choiceIds[i] == PlanDiscIndexId && !Form1Actions::MakesImages()) continue;
      EXPECT_EQ(WindowText(choice), one.choices[i]);
      // Laid out whole, past the edges of a check box or a button.
      RECT place{};
      ::GetClientRect(choice, &place);
      EXPECT_LE(TextWidth(form.Font(), WideFromUtf8(one.choices[i])) + (i == 4 ? 0 : 16), place.right)
          << one.choices[i];
    }
    RECT panel{};
    ::GetClientRect(form.PlanPanel(), &panel);
    std::vector<std::pair<HWND, RECT>> shown;
    for (HWND child = ::GetWindow(form.PlanPanel(), GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
      if (!::IsWindowVisible(child)) continue;
      RECT place = PlaceInForm(child);
      // A drop-down list's window is as tall as its list; its field is what shows.
      wchar_t kind[32] = {};
      ::GetClassNameW(child, kind, 32);
      if (std::wstring(kind) == WC_COMBOBOXW) {
        COMBOBOXINFO info{};
        info.cbSize = sizeof info;
        ::GetComboBoxInfo(child, &info);
        place.bottom = place.top + info.rcItem.bottom + 2;
      }
      EXPECT_GE(place.left, panel.left) << WindowText(child);
      EXPECT_LE(place.right, panel.right) << WindowText(child);
      for (const auto& [other, otherPlace] : shown) {
        RECT overlap{};
        EXPECT_FALSE(::IntersectRect(&overlap, &place, &otherPlace))
            << WindowText(child) << " covers " << WindowText(other);
      }
      shown.emplace_back(child, place);
    }
    EXPECT_GE(shown.size(), 10U);
  }
}

// The dialogs' filters as the plan's questions write them.
TEST(Win32Toolkit, QuestionFiltersAndTheirDefaultExtension) {
  struct Case {
    std::string filter;
    std::wstring list;
    std::wstring defaultExt;
  };
  const Case cases[] = {
      {"HTML 索引 (*.html);;TSV 表 (*.tsv);;JSON (*.json)",
       L"HTML \x7D22\x5F15 (*.html)\0*.html\0TSV \x8868 (*.tsv)\0*.tsv\0JSON (*.json)\0*.json\0\0"s,
       L"html"},
      {"目录清单 (*.tsv *.json)", L"\x76EE\x5F55\x6E05\x5355 (*.tsv *.json)\0*.tsv;*.json\0\0"s, L"tsv"},
      {"All (*)", L"All (*)\0*\0\0"s, L""},
      {"", L"\0"s, L""},
      {"no patterns", L"\0"s, L""},
  };
  for (const Case& one : cases) {
    EXPECT_EQ(QuestionFilter(one.filter), one.list) << one.filter;
    EXPECT_EQ(QuestionDefaultExt(one.filter), one.defaultExt) << one.filter;
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  InitControls();
  // The tests read the Chinese texts unless they choose a language, whatever the system's.
  UseLanguage(Language::Chinese);
  ::SetEnvironmentVariableW(L"APPDATA", WideFromSystem(SettingsHome().Root()).c_str());
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
