#include "discsplit/window/form_layout.h"

#include <algorithm>

namespace discsplit {
namespace {

constexpr int Margin = 8;
// The stored form's own places.
constexpr FormRect ListView1Place{8, 8, 577, 270};
constexpr FormRect Button1Place{591, 8, 73, 49};
constexpr FormRect Button2Place{591, 63, 73, 49};
constexpr FormRect Memo1Place{648, 237, 33, 41};
// In the free room under the two buttons, clear of the hidden Memo1 (from y 237 on).
constexpr FormRect TogglePlace{591, 118, 73, 22};
constexpr FormRect ChoicesPlace{591, 146, 90, 84};

}  // namespace

FormLayout LayOutForm(int width, int height, bool panelOpen) {
  const int panelHeight =
      panelOpen ? PanelOpenHeight + std::max(0, height - StoredFormHeight - PanelOpenHeight) / 2 : 0;
  const int formHeight = std::max(StoredFormHeight, height - panelHeight);
  const int wider = std::max(0, width - StoredFormWidth);
  const int taller = formHeight - StoredFormHeight;
  auto right = [wider](FormRect place) {
    place.x += wider;
    return place;
  };
  FormLayout layout;
  layout.listView1 = ListView1Place;
  layout.listView1.width += wider;
  layout.listView1.height += taller;
  layout.button1 = right(Button1Place);
  layout.button2 = right(Button2Place);
  layout.memo1 = Memo1Place;
  layout.panelToggle = right(TogglePlace);
  layout.choices = right(ChoicesPlace);
  if (panelOpen) {
    layout.panel = {Margin, formHeight, std::max(width, StoredFormWidth) - 2 * Margin,
                    std::max(0, height - formHeight - Margin)};
  }
  return layout;
}

int HeightWithPanel(int height) { return std::max(height, StoredFormHeight) + PanelOpenHeight; }

int HeightWithoutPanel(int height) {
  return std::max(StoredFormHeight, height - LayOutForm(StoredFormWidth, height, true).panel.height - Margin);
}

}  // namespace discsplit
