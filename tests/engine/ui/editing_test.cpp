/*
 * Drives LineEdit and TextEdit with synthetic keys, typed text and wheel turns, then checks the
 * text, caret, selection, clipboard and scroll that result. The fixture focuses one LineEdit so
 * that key events reach it, and its signals append to two vectors that record the order of edits
 * and submissions. Columns, lengths and limits are counted in code points, while the text itself
 * is compared as UTF-8. A separate test pins down the UTF-8 conversion on which that counting
 * depends.
 */
#include <gtest/gtest.h>

#include "engine/ui/line_edit.h"
#include "engine/ui/text_edit.h"
#include "engine/core/utf8.h"
#include "tests/engine/ui/test_events.h"

using namespace engine;

namespace {
class EditTest : public ::testing::Test {
 protected:
  // The pointer is bound to the tree, so tree has to stay declared before it: members are built in
  // declaration order.
  EditTest() : pointer(tree) {
    gui = GuiManager::of(&tree);
    test_ui::install_reader(gui);
    edit = tree.get_root()->create_child<LineEdit>();
    edit->set_size({300, 40});
    edit->text_changed.connect([this](const std::string& t) { changes.push_back(t); });
    edit->text_submitted.connect([this](const std::string& t) { submitted.push_back(t); });
    tree.advance_frames(1);
    edit->grab_focus();
  }
  SceneTree tree;
  GuiManager* gui;
  test_ui::Pointer pointer;
  LineEdit* edit;
  std::vector<std::string> changes, submitted;
};
}  // namespace

TEST(Utf8, DecodesAndReplacesMalformedBytes) {
  EXPECT_EQ(utf8_to_u32("a\xC3\xA7\xE2\x82\xAC\xF0\x9F\x98\x80"), (std::u32string{U'a', U'ç', U'€', U'😀'}));
  // A lone continuation, a cut sequence, an overlong '/' and a surrogate.
  EXPECT_EQ(utf8_to_u32("\x80x\xE2\x82"), (std::u32string{U'\uFFFD', U'x', U'\uFFFD', U'\uFFFD'}));
  // Each byte of a malformed sequence yields its own U+FFFD, so two bytes give two and the
  // three-byte surrogate below gives three.
  EXPECT_EQ(utf8_to_u32("\xC0\xAF"), (std::u32string{U'\uFFFD', U'\uFFFD'}));
  EXPECT_EQ(utf8_to_u32("\xED\xA0\x80").size(), 3u);
  EXPECT_EQ(u32_to_utf8(U"ção😀"), "ção😀");
}

TEST_F(EditTest, TypingMovesByCodePointsAndEditsUtf8) {
  pointer.type(U"Olá😀!");
  EXPECT_EQ(edit->get_text(), "Olá😀!");
  // Five code points, although the text takes nine bytes: á has two and the emoji four.
  EXPECT_EQ(edit->get_caret_column(), 5);
  pointer.key(GuiKey::LEFT);
  pointer.key(GuiKey::BACKSPACE);  // removes the whole emoji, not one byte
  EXPECT_EQ(edit->get_text(), "Olá!");
  pointer.key(GuiKey::HOME);
  pointer.key(GuiKey::RIGHT, {}, /*shift=*/true);
  pointer.key(GuiKey::RIGHT, {}, /*shift=*/true);
  EXPECT_EQ(edit->get_selected_text(), "Ol");
  pointer.type(U"É");  // replaces the selection
  EXPECT_EQ(edit->get_text(), "Éá!");
  pointer.key(GuiKey::END);
  pointer.key(GuiKey::DELETE);  // nothing after the caret
  pointer.key(GuiKey::ENTER);
  EXPECT_EQ(submitted, (std::vector<std::string>{"Éá!"}));
  EXPECT_TRUE(edit->has_focus());  // focus is kept after submitting
  // One entry per actual change: replacing "Ol" with É reports once, with no "á!" in between, and
  // DELETE at the end reports nothing.
  EXPECT_EQ(changes, (std::vector<std::string>{"O", "Ol", "Olá", "Olá😀", "Olá😀!", "Olá!", "Éá!"}));
}

TEST_F(EditTest, MaxLengthCountsCodePointsAndClipsPaste) {
  edit->set_max_length(5);
  pointer.type(U"ãéîõü€");
  EXPECT_EQ(edit->get_text(), "ãéîõü");
  gui->get_clipboard().set_text("line\nbreak");
  // Caret 2 puts é before it; deleting that leaves four code points and the caret at 1, where the
  // paste has room for "l" alone.
  edit->set_caret_column(2);
  edit->delete_char_before();
  pointer.key(GuiKey::V, {}, false, /*ctrl=*/true);
  EXPECT_EQ(edit->get_text(), "ãlîõü");  // only one code point fitted
  edit->clear();
  pointer.key(GuiKey::V, {}, false, /*ctrl=*/true);
  // Control characters never enter a line; the rest is cut to the limit.
  EXPECT_EQ(edit->get_text(), "lineb");
  EXPECT_EQ(utf8_length(edit->get_text()), 5u);
  edit->select(0, 4);
  pointer.key(GuiKey::X, {}, false, true);
  EXPECT_EQ(gui->get_clipboard().get_text(), "line");
  EXPECT_EQ(edit->get_text(), "b");
  // set_text is what code does: cut to the limit, no text_changed.
  size_t before = changes.size();
  edit->set_text("abcdefgh");
  EXPECT_EQ(edit->get_text(), "abcde");
  EXPECT_EQ(changes.size(), before);
}

TEST_F(EditTest, NotEditableStillSelectsAndCopies) {
  edit->set_text("fixo");
  edit->set_editable(false);
  pointer.type(U"x");
  pointer.key(GuiKey::BACKSPACE);
  edit->select_all();
  pointer.key(GuiKey::C, {}, false, true);
  EXPECT_EQ(edit->get_text(), "fixo");
  EXPECT_EQ(gui->get_clipboard().get_text(), "fixo");
}

TEST_F(EditTest, TextEditFollowsTheEndAndScrollsWithinLimits) {
  auto* log = tree.get_root()->create_child<TextEdit>();
  log->set_editable(false);
  log->set_scroll_following(true);
  // 16 px DejaVu: 19 px lines; 100 px less the 12 px margins holds 4 lines.
  log->add_theme_font_size_override("font_size", 16);
  log->set_size({300, 100});
  tree.advance_frames(1);
  // The first line gets no leading newline, so ten appends make ten lines; with four visible the
  // scroll limit is 10 − 4 = 6.
  for (int i = 0; i < 10; ++i) log->append_text((i ? "\nlinha " : "linha ") + std::to_string(i));
  EXPECT_EQ(log->get_line_count(), 10);
  EXPECT_EQ(log->get_visible_line_count(), 4);
  EXPECT_EQ(log->get_v_scroll(), 6);
  log->set_v_scroll(100);
  EXPECT_EQ(log->get_v_scroll(), 6);
  log->set_v_scroll(-3);
  EXPECT_EQ(log->get_v_scroll(), 0);
  // The log was added after the fixture's edit and lies over it at this point, so it takes the
  // wheel and moves three lines.
  pointer.wheel({10, 10}, true);
  EXPECT_EQ(log->get_v_scroll(), 3);
  EXPECT_EQ(log->get_line(9), "linha 9");
}
