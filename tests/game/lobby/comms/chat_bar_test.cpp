/*
 * Types into the chat bar of peer 1 in a two-peer loopback match and reads what reaches the relay
 * on each peer. A submitted line leaves the bar as a remote call, and the RecordingWorld in each
 * tree stores it under `local` or `global`. Frames have to run between sending and checking, since
 * the calls travel through the cluster. The tests cover routing and length, who may send, when the
 * bar shows, and who gets the keys while the input has focus.
 */
#include "engine/input/input.h"
#include "engine/input/input_events.h"
#include "engine/ui/button.h"
#include "engine/ui/line_edit.h"
#include "game/lobby/comms/chat_bar.h"
#include "game/player/player_body.h"
#include "tests/game/lobby/comms/comms_fixture.h"

using namespace comms_test;

namespace {
// The match root as far as the chat bar and the survivor reach it: it
// writes down the relay calls it is given.
class RecordingWorld : public Node2D {
  HT_OBJECT(RecordingWorld, Node2D)
 public:
  // Name and group are set in the constructor, so both are in place before the node enters a tree.
  RecordingWorld() : Node2D("World") { add_to_group("World"); }
  static void _bind_members(ClassInfo& info) {
    // Any peer may call the relay, and the tests expect the sender's own relay to record a line as
    // well as the other peer's.
    RpcConfig anyone{RpcCaller::ANY_PEER, true, RpcTransfer::RELIABLE};
    info.bind_rpc("rpc_world_chat", &RecordingWorld::rpc_world_chat, anyone);
    info.bind_rpc("rpc_global_chat", &RecordingWorld::rpc_global_chat, anyone);
  }
  // `caller` is the peer the multiplayer reports as sender, `id` the number passed as an argument;
  // they are kept apart so that a test can check both. `name` stays empty for local lines.
  struct Call {
    int caller;
    int64_t id;
    std::string text, name;
    Color colour;
  };
  std::vector<Call> local, global;
  void rpc_world_chat(int64_t id, std::string text, double r, double g, double b) {
    local.push_back({get_multiplayer()->get_remote_sender_id(), id, text, "", Color(float(r), float(g), float(b), 1)});
  }
  void rpc_global_chat(int64_t id, std::string text, std::string name, double r, double g, double b) {
    global.push_back({get_multiplayer()->get_remote_sender_id(), id, text, name, Color(float(r), float(g), float(b), 1)});
  }
};

struct ChatMatch : CommsMatch {
  std::map<int, RecordingWorld*> world;
  explicit ChatMatch(int64_t mode = 0) : CommsMatch({1, 2}, mode) {
    // The trees own the relays; the map just points at them.
    for (int id : ids) world[id] = tree(id).get_root()->create_child<RecordingWorld>();
    cluster.frame(1);
  }
  ChatBar* bar() { return player(1, 1)->get_node<ChatBar>("ui/chat_container"); }
  LineEdit* input() { return bar()->get_node<LineEdit>("ChatInput"); }
  // Emits the signal directly, so it works whether or not the input has focus. The three frames
  // let the call arrive on both peers.
  void type_and_enter(const std::string& text) {
    input()->set_text(text);
    input()->text_submitted.emit(text);
    cluster.frame(3);
  }
};
}  // namespace

TEST(ChatBar, LocalLinesGoThroughTheSurvivorAndGlobalOnesToEveryPeersRelay) {
  ChatMatch m;
  EXPECT_EQ(m.bar()->get_node<Button>("LOCAL_GLOBAL")->get_text(), " LOCAL ");
  m.type_and_enter("   hello there  ");
  // 150 characters tell the two routes apart: the local line arrives with 100, the global one with
  // all 150.
  std::string long_text(150, 'x');
  m.type_and_enter(long_text);
  EXPECT_EQ(m.input()->get_text(), "");
  for (int id : {1, 2}) {
    auto& calls = m.world[id]->local;
    ASSERT_EQ(calls.size(), 2u) << id;
    EXPECT_EQ(calls[0].caller, 1);
    EXPECT_EQ(calls[0].id, 1);
    EXPECT_EQ(calls[0].text, "hello there");
    // The first colour of the lobby record, ff1493ff, without its alpha.
    EXPECT_EQ(calls[0].colour.to_html(false), "ff1493");
    EXPECT_EQ(calls[1].text, std::string(100, 'x'));  // said by the survivor: cut
  }
  m.bar()->get_node<Button>("LOCAL_GLOBAL")->pressed.emit();
  EXPECT_EQ(m.bar()->get_node<Button>("LOCAL_GLOBAL")->get_text(), " GLOBAL ");
  m.type_and_enter(long_text);
  for (int id : {1, 2}) {
    auto& calls = m.world[id]->global;
    ASSERT_EQ(calls.size(), 1u) << id;
    EXPECT_EQ(calls[0].id, 1);
    EXPECT_EQ(calls[0].text, long_text);  // a feed line goes whole
    EXPECT_EQ(calls[0].name, "P1");
  }
}

TEST(ChatBar, OnlyASurvivorAliveAndAwakeSendsAndTheTextWaitsForIt) {
  ChatMatch m;
  // As long as the lobby's inputs take.
  m.input()->insert_text_at_caret(std::string(250, 'y'));
  EXPECT_EQ(m.input()->get_text().size(), 200u);
  m.input()->clear();
  Player* me = m.player(1, 1);
  // Each state is raised alone and lowered again, so each must block sending by itself. The
  // refused text stays in the input.
  for (bool* state : {&me->is_dead, &me->is_fainted, &me->sleeping}) {
    *state = true;
    m.type_and_enter("help");
    EXPECT_EQ(m.input()->get_text(), "help");
    *state = false;
  }
  EXPECT_TRUE(m.world[2]->local.empty());
  // The last refused "help" is still in the input, so sending now delivers it without typing
  // again.
  m.bar()->send();
  m.cluster.frame(3);
  EXPECT_EQ(m.world[2]->local.size(), 1u);
  // Nothing but spaces sends nothing.
  m.type_and_enter("    ");
  EXPECT_EQ(m.world[2]->local.size(), 1u);
  // Dying, before the death itself.
  me->player_alive = false;
  // The count stays at 1: `player_alive` being false is enough to block the line, with `is_dead`
  // still false.
  m.type_and_enter("help");
  EXPECT_EQ(m.world[2]->local.size(), 1u);
}

TEST(ChatBar, ShownUnlessTheLobbyIsVoiceOnlyAndHiddenOnceTheLobbyServerIsLost) {
  ChatMatch m(2);
  EXPECT_FALSE(m.bar()->is_visible());
  // Showing the HUD again (the in-game menu closing) keeps it hidden.
  m.bar()->show();
  EXPECT_FALSE(m.bar()->is_visible());
  m.type_and_enter("hello");
  // A hidden bar sends nothing, even when its input submits a line.
  EXPECT_TRUE(m.world[2]->local.empty());
  m.set_mode(1);
  EXPECT_TRUE(m.bar()->is_visible());
  // Just peer 1's lobby emits these signals, as the bar under test belongs to that peer.
  m.lobby[1]->signal_client_disconnected.emit();
  EXPECT_FALSE(m.bar()->is_visible());
  m.lobby[1]->signal_lobby_joined.emit(Variant());
  EXPECT_TRUE(m.bar()->is_visible());
  // A mode that is none of the three counts as text only.
  m.lobby[1]->signal_lobby_changed.emit(lobby_of({1, 2}, 7));
  EXPECT_TRUE(m.bar()->is_visible());
  // The 7 sent above is read back as 0.
  EXPECT_EQ(m.lobby[1]->get_lobby_communication_mode(), 0);
}

TEST(ChatBar, WhileTheInputHasTheKeysTheSurvivorNeitherWalksNorTalks) {
  ChatMatch m(1);
  Input* input = Input::of(&m.tree(1));
  PlayerBody* body = m.player(1, 1)->player_body;
  m.input()->grab_focus();
  ASSERT_TRUE(m.input()->has_focus());
  // W would walk and V would talk, if the focused input did not take them.
  for (Key k : {Key::W, Key::V}) {
    InputEventKey down(k, true);
    input->parse_input_event(down);
  }
  Vector2 from = body->get_global_position();
  m.cluster.frame(10);
  EXPECT_FALSE(input->is_action_pressed("move_up"));
  EXPECT_FALSE(m.voice(1, 1)->recording);
  EXPECT_EQ(body->get_global_position(), from);
  // Both keys are released before the line is sent, so the later W is a fresh press.
  for (Key k : {Key::W, Key::V}) {
    InputEventKey up(k, false);
    input->parse_input_event(up);
  }
  // Enter sends and hands the keys back.
  m.type_and_enter("on my way");
  EXPECT_FALSE(m.input()->has_focus());
  InputEventKey w(Key::W, true);
  input->parse_input_event(w);
  m.cluster.frame(10);
  // The same key now moves the survivor, which shows that the focus was what held it still before.
  EXPECT_NE(body->get_global_position(), from);
}
