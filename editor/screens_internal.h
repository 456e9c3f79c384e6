// How the family and member screens walk their fields. Each screen lists its
// fields once, in field order, and runs the list with a FieldPass: one pass writes
// every value, another runs the editor of the field the form stands on. So a
// field's position is written down in one place for showing and for editing.
#pragma once

#include <cstdint>
#include <string>

#include "common/records.h"
#include "console/dates.h"
#include "console/editors.h"
#include "console/kit.h"

class FieldPass {
 public:
  // Writes every value at its position.
  static FieldPass Show() { return FieldPass(0); }
  // Runs the editor of field fieldNo only; the other fields are left alone.
  static FieldPass Edit(int fieldNo) { return FieldPass(fieldNo); }

  // A text field; with capitals its letters are raised after the edit. Record
  // texts have alignment 1, so they can be reached by reference.
  template <int N>
  void Text(int fieldNo, PText<N>& text, int width, int x, int y,
            bool capitals = false) const {
    if (showing()) {
      WriteAt(text.View(), x, y);
    } else if (fieldNo == editing_) {
      std::string s = text.Str();
      EditText(s, width, x, y);
      text.Set(capitals ? UpperCase(s) : s);
    }
  }

  // Numbers and dates of the packed records cannot be bound to a reference: they
  // go in by value and the record takes the result.
  PackedDate Date(int fieldNo, PackedDate date, int x, int y) const {
    if (showing()) {
      WriteDateAt(date, x, y);
    } else if (fieldNo == editing_) {
      EditDate(date, x, y);
    }
    return date;
  }

  int16_t Integer(int fieldNo, int16_t n, int width, int x, int y) const {
    if (showing()) {
      WriteIntAt(n, width, x, y);
    } else if (fieldNo == editing_) {
      EditInteger(n, width, x, y);
    }
    return n;
  }

 private:
  explicit FieldPass(int editing) : editing_(editing) {}
  bool showing() const { return editing_ == 0; }

  int editing_;  // the field being edited; 0 when showing
};

// The editor screens' form loop: runs `field` (which edits field FieldNo) with
// reversed fields until FieldNo leaves 1..count.
template <class EditField>
void RunForm(int count, EditField field) {
  KitState& kit = Kit();
  kit.FieldNo = 1;
  kit.ReverseFields = true;
  while (kit.FieldNo >= 1 && kit.FieldNo <= count) field();
  kit.ReverseFields = false;
}
