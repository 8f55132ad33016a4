#pragma once
// What the burn dialog and the box asking for the next disc show, apart from any toolkit, and
// the drives the dialog offers. Texts are UTF-8 in the chosen language. The sentences of the
// burn itself are the command line's, so both speak alike.

#include <string>
#include <vector>

namespace discsplit {

// Whether this build burns discs (libburn; not on Windows).
[[nodiscard]] bool BurnsDiscs();

struct BurnDialogTexts {
  std::string title;
  std::string drive;     // before the drive's choice
  std::string driveTip;  // on it: an address may be typed
  std::string refresh;   // lists the drives again
  std::string discs;     // before the range
  std::string to;        // between its ends
  std::string dummy;     // the simulation's check box
  std::string speed;     // before the speeds
  std::string fastest;   // the drive's fastest speed
  std::string burn;
  std::string cancel;
  std::string scanning;  // while the drives are being looked for
};
[[nodiscard]] BurnDialogTexts BurnDialogCaptions();

struct InsertDiscTexts {
  std::string title;
  std::string drive;
  std::string burn;
  std::string stop;
};
[[nodiscard]] InsertDiscTexts InsertDiscCaptions();

// A drive the dialog offers: its address and a line saying what it is and what disc it holds.
struct DriveChoice {
  std::string address;
  std::string caption;
};
struct DriveList {
  std::vector<DriveChoice> drives;
  std::string problem;  // why none could be listed; empty when they were
};
// The system's optical drives with their discs.
[[nodiscard]] DriveList DriveChoices();
// "DVD+R 空白，可写 4.4 GiB": the disc in a drive, or that it holds none.
[[nodiscard]] std::string MediumSummary(const std::string& address);

// The command line's lines start in lower case in English ("disc 2 written and verified"); a
// box's lines start as sentences.
[[nodiscard]] std::string AsSentence(std::string line);

// "请把第 2 张盘（共 3 张）放入“/dev/sr0”".
[[nodiscard]] std::string InsertDiscText(int disc, int discCount, const std::string& drive);

}  // namespace discsplit
