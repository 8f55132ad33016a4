#pragma once
// Where the form's controls go at any size of the window. At the stored size, with the plan
// panel closed, every stored control is where the stored form puts it; beside them a small
// toggle that opens the panel, and the choices in two short lines. Larger, the table stretches
// and the buttons keep to the right edge; an open panel sits below the form and takes half of
// any height beyond its own.

namespace discsplit {

struct FormRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const FormRect&) const = default;
};

inline constexpr int StoredFormWidth = 689;
inline constexpr int StoredFormHeight = 287;
// The panel's height when it opens; the window grows by this much.
inline constexpr int PanelOpenHeight = 250;

struct FormLayout {
  FormRect listView1;
  FormRect button1;
  FormRect button2;
  FormRect memo1;
  FormRect panelToggle;  // opens and closes the plan panel
  FormRect choices;      // the choices in two lines, under the toggle
  FormRect panel;        // empty while the panel is closed
};

// The layout of a client area of `width` × `height` (smaller than the stored form: the stored
// places, cut off).
[[nodiscard]] FormLayout LayOutForm(int width, int height, bool panelOpen);
// The height the window takes when the panel opens or closes at `height`.
[[nodiscard]] int HeightWithPanel(int height);
[[nodiscard]] int HeightWithoutPanel(int height);
// The least height of the window while the panel is open: room for its choices and a bar or two.
[[nodiscard]] constexpr int MinimumHeightWithPanel() { return StoredFormHeight + PanelOpenHeight / 2; }

}  // namespace discsplit
