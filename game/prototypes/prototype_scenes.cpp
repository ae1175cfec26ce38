/*
 * Each builder puts together a whole node tree in code and returns its root to the caller, and the
 * last function registers the builders under their scene paths. The nodes find each other by name
 * and by place in the tree, so the names and parents chosen here are part of how the prototypes
 * work. Values that nodes read at ready, such as the light's scale, are set while the tree is
 * still being built.
 */
#include "game/prototypes/prototype_scenes.h"

#include <memory>

#include "engine/canvas/camera_2d.h"
#include "engine/canvas/canvas_layer.h"
#include "engine/canvas/sprite_2d.h"
#include "engine/io/content.h"
#include "engine/physics/area_2d.h"
#include "engine/physics/circle_shape_2d.h"
#include "engine/physics/collision_object_2d.h"
#include "engine/physics/rectangle_shape_2d.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/hang.h"
#include "engine/ui/text_label.h"
#include "game/environment/clock_display.h"
#include "game/environment/day_night_modulate.h"
#include "game/environment/time_manager.h"
#include "game/prototypes/car.h"
#include "game/prototypes/car_camera.h"
#include "game/prototypes/death_screen.h"
#include "game/prototypes/item_rpc_test.h"
#include "game/prototypes/prototype_ground.h"

namespace game {
using namespace engine;

namespace {

std::unique_ptr<Node> build_item_rpc_test() {
  ContentLibrary& lib = content();
  auto root = std::make_unique<Node2D>("ItemRPCteste");
  root->add_child(std::make_unique<PrototypeGround>(48));
  auto* moving = root->create_child<RpcMovingObject>();
  moving->set_position(Vector2(0, 0));
  auto* look = moving->create_child<Sprite2D>("Sprite2D");
  // If the picture is missing the sprite stays without a texture and the scene still works.
  if (lib.exists("map/loot/containers/sprites/crate.png")) look->set_texture(lib.load_texture("map/loot/containers/sprites/crate.png"));

  auto* item = root->create_child<RpcItemTest>();
  item->item_id = "item_test";
  item->set_position(Vector2(160, 60));
  auto* icon = item->create_child<Sprite2D>("Sprite2D");
  if (lib.exists("itens/textures/food/apple.png")) icon->set_texture(lib.load_texture("itens/textures/food/apple.png"));
  auto* area = item->create_child<Area2D>("Area2D");
  // Layer 1 is the survivors' layer; the handler then checks the "player" group as well.
  area->set_collision_mask(layer_bit(1));
  area->add_shape(std::make_shared<CircleShape2D>(16.0f));
  area->body_entered.connect(item, [item](Node* body) { item->_on_area_2d_body_entered(body); });

  // The spawner looks for "Marker2D" under its own parent, so both must be children of the root.
  // It keeps its default max_items of 0 here, so no zombies come until that is raised.
  root->create_child<RpcTestSpawner>();
  root->create_child<Node2D>("Marker2D")->set_position(Vector2(-160, 80));
  // The view rides on the moving object, which wanders off at 120 units a second.
  auto* camera = moving->create_child<Camera2D>("Camera2D");
  camera->set_zoom(Vector2(2, 2));
  return root;
}

std::unique_ptr<Node> build_car_scene() {
  ContentLibrary& lib = content();
  auto root = std::make_unique<Node2D>("car_scene");
  // Wide enough for the car camera's widest view.
  root->add_child(std::make_unique<PrototypeGround>(48));
  // The car looks for its driver at "../../player": up from the car to "wip", up to the root, then
  // down. The name and the extra "wip" level both have to stay. Without the player scene the car
  // is still built.
  if (auto player = lib.instantiate("player/player")) {
    player->set_name("player");
    root->add_child_node(std::move(player));
  }
  auto* wip = root->create_child<Node2D>("wip");
  auto* car = wip->create_child<Car>();
  car->set_position(Vector2(110, 0));
  // The car stands on layer 5 and is stopped by walls (layer 2); survivors
  // (layer 1) walk through it, as the hidden driver's body must.
  car->set_collision_layer(layer_bit(5));
  car->set_collision_mask(layer_bit(2));
  car->add_shape(std::make_shared<CircleShape2D>(40.0f));
  auto* model = car->create_child<CarModel>();
  if (auto sheet = lib.load_sprite_frames(CarModel::SHEET)) {
    model->set_sprite_frames(sheet);
    model->set_animation(CarModel::ANIMATION);
  }
  model->set_yaw(0.0);
  auto* area = car->create_child<Area2D>("Area2D");
  area->set_collision_mask(layer_bit(1));
  // The trigger is twice the body's radius, which leaves a ring 40 units wide around the car where
  // a survivor counts as next to it.
  area->add_shape(std::make_shared<CircleShape2D>(80.0f));
  auto* light = car->create_child<LightPulse>();
  light->set_texture(lib.load_texture("ui/lights/radial.png"));
  // LightPulse takes this as its base scale when it becomes ready, so a scale set later would be
  // overwritten by the pulse.
  light->set_scale(Vector2(0.6f, 0.35f));
  light->set_modulate(Color(1.0f, 0.92f, 0.6f, 0.5f));
  light->set_z_index(-1);
  // Must share a parent with the car, as it follows the "car" it finds there. Starting at the
  // car's position spares the first frame a jump.
  auto* camera = wip->create_child<CarCamera>();
  camera->set_position(car->get_position());
  return root;
}

// The backdrop: the town's ground under its own dusk, the clock at the top
// and the survival time in the middle of the screen.
std::unique_ptr<Node> build_death_screen() {
  ContentLibrary& lib = content();
  auto root = std::make_unique<DeathScreenScene>();
  root->add_child(std::make_unique<PrototypeGround>());
  for (int i = 0; i < 4; ++i) {
    auto* tree = root->create_child<Sprite2D>("tree_" + std::to_string(i));
    const char* path = "map/vegetation/trees/trees_scene/tree.png";
    if (lib.exists(path)) tree->set_texture(lib.load_texture(path));
    // Gives x = -180, -60, 60 and 180, with y going between 30 and -40.
    tree->set_position(Vector2(-180 + i * 120.0f, i % 2 ? -40.0f : 30.0f));
  }
  auto* tint = root->create_child<DayNightModulate>();
  // Sunset on the match's own colours.
  tint->INITIAL_HOUR = 18.5;
  tint->gradient_texture = TimeManager::load_gradient(TimeManager::DAY_NIGHT_GRADIENT);
  auto* layer = root->create_child<CanvasLayer>("CanvasLayer");
  layer->set_layer(2);
  // Stays hidden until DeathScreenScene::_ready shows it.
  layer->set_visible(false);
  auto clock = ClockDisplay::build();
  // DeathScreenScene::clock looks for this name directly under the layer; under another name the
  // clock would not be connected to the tint.
  clock->set_name("death_screen");
  clock->follow_clock_areas = false;
  layer->add_child(std::move(clock));
  auto* title = layer->create_child<TextLabel>("title");
  // An offset of -300, half the width of 600, centres the box across the screen. It ends at -90 +
  // 60 = -30, 20 above the survival text at -10.
  hang(title, 0.5f, 0.5f, Vector2(-300, -90), Vector2(600, 60));
  title->set_horizontal_alignment(HAlign::CENTER);
  title->set_font_size(54);
  title->set_font_color(Color(0.78f, 0.12f, 0.12f, 1));
  title->set_text("YOU DIED");
  auto* survival = layer->create_child<DeathScreenLabel>();
  hang(survival, 0.5f, 0.5f, Vector2(-300, -10), Vector2(600, 40));
  // The same name as the clock's, but under another parent, so the two lookups don't meet:
  // DeathScreenLabel searches its own children.
  auto* text = survival->create_child<TextLabel>("death_screen");
  text->set_size(Vector2(600, 40));
  text->set_horizontal_alignment(HAlign::CENTER);
  text->set_font_size(28);
  // show_survival_time turns it on together with the text.
  text->set_visible(false);
  auto* camera = root->create_child<Camera2D>("Camera2D");
  camera->set_zoom(Vector2(2, 2));
  return root;
}

}  // namespace

// Passes the builder functions, not finished trees, so registering builds no nodes.
void register_prototype_scenes() {
  ContentLibrary& lib = content();
  lib.register_scene("ItemRPCteste", build_item_rpc_test);
  lib.register_scene("wip/car/car", build_car_scene);
  lib.register_scene(DeathScreenScene::SCENE, build_death_screen);
}

}  // namespace game
