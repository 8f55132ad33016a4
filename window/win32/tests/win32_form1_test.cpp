// The Win32 window driven as a user would, by the messages its controls send: the stored
// layout, the choose-folder button on a real folder, header clicks, the compute button through
// to the saved batch file, which Wine's command interpreter then runs. The dialogs and boxes are
// answered through the toolkit's seams.
#include <gtest/gtest.h>

#include "discsplit/window/win32_form1.h"  // windows.h, before the other system headers

#include <commctrl.h>
#include <objbase.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "discsplit/platform/files.h"
#include "discsplit/window/win32_toolkit.h"
#include "temp_tree.h"

using namespace discsplit;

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

class Win32Form1Test : public ::testing::Test {
 protected:
  void SetUp() override {
    Seams().selectDirectory = [this](const std::string& start) -> std::optional<std::string> {
      chooserStarts_.push_back(start);
      return chosen_;
    };
    Seams().saveDialog = [this](const TSaveDialog& dialog) -> std::optional<std::string> {
      saveFilters_.push_back(dialog.Filter + " " + dialog.DefaultExt);
      return saveAs_;
    };
    Seams().errorBox = [this](const std::string& message) { errors_.push_back(message); };
    Seams().messageBox = [this](const std::string& message) { notices_.push_back(message); };
    form_ = std::make_unique<TForm1>(::GetModuleHandleW(nullptr));
    ::ShowWindow(form_->Handle(), SW_SHOWNOACTIVATE);
  }

  void TearDown() override {
    form_.reset();
    Seams() = ToolkitSeams{};
    ForgetLastDirectory();
    // A form closed by a test leaves the program's quit behind; the next test starts afresh.
    MSG message{};
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  HWND List() const { return form_->ListView1(); }

  std::unique_ptr<TForm1> form_;
  std::optional<std::string> chosen_;
  std::optional<std::string> saveAs_;
  std::vector<std::string> chooserStarts_;
  std::vector<std::string> saveFilters_;
  std::vector<std::string> errors_;
  std::vector<std::string> notices_;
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
  // The hidden buffer takes no focus: after Button2 comes the list again.
  EXPECT_EQ(::GetNextDlgTabItem(form, form_->Button2(), FALSE), form_->ListView1());
  EXPECT_EQ(::GetNextDlgTabItem(form, form_->ListView1(), TRUE), form_->Button2());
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

}  // namespace

int main(int argc, char** argv) {
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  INITCOMMONCONTROLSEX controls{sizeof controls,
                                ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&controls);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
