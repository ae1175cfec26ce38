/*
 * Drives a live console in a scene tree and compares the exact markup it writes. ConsoleTree puts
 * a built console under the root and runs one frame, so its tests begin with a console that has
 * already written its two opening lines. Buttons are pressed by emitting their signal, and the
 * effect is read back from the text view, the panel's visibility and the captured log. The last
 * test builds its tree by hand, because it has to damage the console before it joins the tree.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/base_button.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/rich_text_box.h"
#include "game/tools/console.h"

using namespace engine;
using namespace game;

namespace {
struct ConsoleTree {
  ConsoleTree() {
    console = tree.get_root()->add_child(Console::build());
    tree.advance_frames(1);
  }
  std::string text() const { return console->get_text_view()->get_text(); }
  CanvasItem* panel() const { return console->get_node<CanvasItem>(Console::PANEL); }
  void press(const char* name) {
    // ASSERT_TRUE returns from this helper only: a missing button fails the test here, but the
    // calling test carries on.
    auto* b = dynamic_cast<BaseButton*>(console->find_child(name, true));
    ASSERT_TRUE(b);
    b->pressed.emit();
    tree.advance_frames(1);
  }
  SceneTree tree;
  Console* console = nullptr;
};
}  // namespace

TEST(Console, LinesHaveABoldColouredPrefixAndTheMessageTwoBlanksOn) {
  // The text colour wraps the whole line and the prefix colour just the prefix, so an error with
  // both gets two nested tags. An empty prefix drops its tags and its colour, but the blank before
  // the message stays: "hi" becomes " hi".
  struct Case {
    std::string message, prefix, prefix_color, text_color;
    bool bold;
    const char* expected;
  } cases[] = {
      {"msg", "[Debug]: ", "YELLOW_GREEN", "", false, "[color=YELLOW_GREEN][b][Debug]: [/b][/color] msg"},
      {"bad", "[Error]: ", "RED", "RED", false, "[color=RED][color=RED][b][Error]: [/b][/color] bad[/color]"},
      {"bad", "[Error]: ", "RED", "", false, "[color=RED][b][Error]: [/b][/color] bad"},
      {"w", "[Warn]: ", "", "BLUE", true, "[color=BLUE][b][b][Warn]: [/b] w[/b][/color]"},
      {"hi", "", "RED", "", false, " hi"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Console::make_text(c.message, c.prefix, c.prefix_color, c.text_color, c.bold).text, c.expected);
}

TEST(Console, StartsWithTwoLinesAndWritesEachKindOnALineOfItsOwn) {
  ConsoleTree t;
  ASSERT_TRUE(t.console->is_active());
  EXPECT_EQ(t.text(),
            "[color=YELLOW_GREEN][b][Debug]: [/b][/color] Starting Console\n"
            "[color=YELLOW_GREEN][b][Debug]: [/b][/color] Debug Mode Enabled\n");
  // Removes the two opening lines, so the expected text can start at "a".
  t.console->clear_console();
  t.console->logMessage("a");
  t.console->logMessage("b");
  t.console->logError("c");
  t.console->logWarn("d");
  // The sender's name takes the place of the bracketed kind, in the colour of a debug line.
  t.console->sendMessage("e", "Ana");
  EXPECT_EQ(t.text(),
            "[color=YELLOW_GREEN][b][Debug]: [/b][/color] a\n"
            "[color=YELLOW_GREEN][b][Debug]: [/b][/color] b\n"
            "[color=RED][color=RED][b][Error]: [/b][/color] c[/color]\n"
            "[color=YELLOW][b][Warn]: [/b][/color] d\n"
            "[color=YELLOW_GREEN][b]Ana: [/b][/color] e\n");
  // Both blanks survive once the tags are gone: one ends the prefix, the other is put before the
  // message.
  EXPECT_EQ(t.console->get_text_view()->get_parsed_text(),
            "[Debug]:  a\n[Debug]:  b\n[Error]:  c\n[Warn]:  d\nAna:  e\n");
}

TEST(Console, SubmitEchoesUnderTheSenderAndAnEmptyLineWritesNothing) {
  ConsoleTree t;
  t.console->clear_console();
  LineEdit* input = t.console->get_input();
  LogCapture logs;
  // Enter on an empty line: nothing written, the line left as it is.
  input->text_submitted.emit("");
  EXPECT_EQ(t.text(), "");
  EXPECT_TRUE(logs.contains("Submit called: "));
  input->set_text("hello");
  // Emitted by hand with the text the field holds, so the field and console_contet agree before
  // the send.
  input->text_changed.emit("hello");
  EXPECT_EQ(t.console->console_contet, "hello");
  t.press("send_button");
  EXPECT_TRUE(logs.contains("Send pressed"));
  EXPECT_EQ(t.text(), std::string("[color=YELLOW_GREEN][b]") + Console::DEFAULT_SENDER + ": [/b][/color] hello\n");
  EXPECT_EQ(input->get_text(), "");
  EXPECT_EQ(t.console->console_contet, "");
}

TEST(Console, TheChatButtonTogglesThePanelAndCloseHidesIt) {
  ConsoleTree t;
  EXPECT_FALSE(t.panel()->is_visible());
  t.press("chat_button");
  EXPECT_TRUE(t.panel()->is_visible());
  LogCapture logs;
  t.press("close_button");
  EXPECT_TRUE(logs.contains("console: close button pressed"));
  EXPECT_FALSE(t.panel()->is_visible());
  // The panel is hidden by now; writing and clearing work all the same.
  t.console->logMessage("x");
  t.press("clear_button");
  EXPECT_EQ(t.text(), "");
}

TEST(Console, AMissingControlLeavesItInactive) {
  SceneTree tree;
  auto built = Console::build();
  Node* sep = built->get_node_or_null(Console::SEPARATOR);
  sep->get_parent()->remove_child(sep);
  // Capturing starts before the console joins the tree, so a message logged while joining is
  // caught too.
  LogCapture logs;
  Console* c = tree.get_root()->add_child(std::move(built));
  tree.advance_frames(2);
  EXPECT_TRUE(logs.contains("O console não pode ser completamente inicializado."));
  EXPECT_FALSE(c->is_active());
  // An inactive console does not even write its opening lines.
  EXPECT_EQ(c->get_text_view()->get_text(), "");
}
