// The SDL platform against the real libraries: software-rendered pixels, MP3 commands over
// libmpg123 and SDL's dummy audio driver, virtual joysticks, key codes.
#include <SDL.h>
#include <SDL_image.h>

#include <fstream>

#include "draw/overlays.h"
#include "draw/playfield.h"
#include "frontend/text_table.h"
#include "levels/level_files.h"
#include "platform/lang_id.h"
#include "platform/sdl_keys.h"
#include "platform/sdl_platform.h"
#include "play/input.h"
#include "play/movement.h"
#include "play/rounds.h"
#include "test_support.h"

namespace tillo::test {
namespace {

// No screen and no sound card needed: SDL's offscreen video and dummy audio, unless the
// caller chose other drivers.
const bool kHeadlessDrivers =
    setenv("SDL_VIDEODRIVER", "offscreen", 0) == 0 && setenv("SDL_AUDIODRIVER", "dummy", 0) == 0;

constexpr uint32_t kRedPixel = 0xFFFF0000, kBluePixel = 0xFF0000FF, kGreenPixel = 0xFF00FF00;

// A picture of `columns` x `rows` 16 x 16 cells, filled by `paint(x, y)` as ARGB.
std::string WritePicture(const TempDir& dir, const std::string& name, int columns, int rows,
                         const std::function<uint32_t(int, int)>& paint) {
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormat(0, 16 * columns, 16 * rows, 32, SDL_PIXELFORMAT_ARGB8888);
  for (int y = 0; y < s->h; ++y) {
    for (int x = 0; x < s->w; ++x) static_cast<uint32_t*>(s->pixels)[y * s->w + x] = paint(x, y);
  }
  std::string path = dir / name;
  IMG_SavePNG(s, path.c_str());
  SDL_FreeSurface(s);
  return path;
}

struct SdlVideoTest : ::testing::Test {
  SdlVideoTest() {
    video.SelectPlugin("AndorraOGL.dll");
    EXPECT_TRUE(video.Initialize(false)) << video.LastError();
  }
  uint32_t Pixel(int x, int y) { return video.ReadPixels()[y * kDisplayWidth + x]; }

  TempDir dir;
  SdlPlatform sdl;
  SdlVideo& video = static_cast<SdlVideo&>(sdl.platform().display);
};

TEST_F(SdlVideoTest, PatternsAreNumberedRowByRowAndOutsideTheGridDrawTheFirst) {
  const uint32_t colours[6] = {0xFF100000, 0xFF200000, 0xFF300000,
                               0xFF400000, 0xFF500000, 0xFF600000};
  auto file = WritePicture(dir, "sheet.png", 3, 2,
                           [&](int x, int y) { return colours[y / 16 * 3 + x / 16]; });
  ASSERT_EQ(video.Add("Sheet", file, 16, 16), "");
  for (int n : {0, 1, 2, 3, 4, 5, 6, -1, 1000}) {
    video.Clear(kBlack);
    video.Draw("Sheet", n, 40, 40);
    EXPECT_EQ(Pixel(40, 40), colours[n >= 0 && n < 6 ? n : 0]) << "pattern " << n;
    EXPECT_EQ(Pixel(55, 55), colours[n >= 0 && n < 6 ? n : 0]) << "pattern " << n;
    EXPECT_EQ(Pixel(56, 56), 0xFF000000u) << "pattern " << n << " is 16 x 16";
  }
}

// An 8 x 8 "Blocks" used to divide by zero as soon as a pattern was drawn.
TEST_F(SdlVideoTest, APictureSmallerThanOnePatternDrawsLikeAPatternOutsideTheGrid) {
  SDL_Surface* tiny = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_FillRect(tiny, nullptr, kRedPixel);
  std::string file = dir / "tiny.png";
  IMG_SavePNG(tiny, file.c_str());
  SDL_FreeSurface(tiny);
  ASSERT_EQ(video.Add("Tiny", file, 16, 16), "");
  for (int n : {0, 5, -1}) {
    video.Clear(kBlack);
    video.Draw("Tiny", n, 40, 40);
    video.DrawRotated("Tiny", n, 100, 100, 90);
    EXPECT_EQ(Pixel(41, 41), kRedPixel) << "pattern " << n;
    EXPECT_EQ(Pixel(101, 101), kRedPixel) << "turned pattern " << n;
  }
}

TEST_F(SdlVideoTest, RotationsTurnClockwiseAboutTheTileCentre) {
  // A red mark in the top-left corner of a blue tile.
  auto file = WritePicture(dir, "mark.png", 1, 1,
                           [](int x, int y) { return x < 4 && y < 4 ? kRedPixel : kBluePixel; });
  ASSERT_EQ(video.Add("Mark", file, 16, 16), "");
  struct Case {
    int angle, markX, markY;
  } cases[] = {{90, 14, 1}, {180, 14, 14}, {270, 1, 14}};
  for (const Case& c : cases) {
    video.Clear(kBlack);
    video.DrawRotated("Mark", 0, 100, 100, c.angle);
    EXPECT_EQ(Pixel(100 + c.markX, 100 + c.markY), kRedPixel) << c.angle << " degrees";
    EXPECT_EQ(Pixel(101, 101) == kRedPixel, false) << c.angle << " degrees";
    EXPECT_EQ(Pixel(107, 107), kBluePixel) << "the tile stays in its cell at " << c.angle;
  }
}

TEST_F(SdlVideoTest, AlphaLetsTheFloorShowThroughABlock) {
  auto file = WritePicture(dir, "tiles.png", 2, 1, [](int x, int) {
    if (x < 16) return kGreenPixel;           // the floor
    return x < 24 ? 0x00000000u : kRedPixel;  // a block, transparent on its left half
  });
  ASSERT_EQ(video.Add("Tiles", file, 16, 16), "");
  video.Clear(kBlack);
  video.Draw("Tiles", 0, 0, 32);
  video.Draw("Tiles", 1, 0, 32);
  EXPECT_EQ(Pixel(2, 40), kGreenPixel);
  EXPECT_EQ(Pixel(12, 40), kRedPixel);
}

TEST_F(SdlVideoTest, ClearsWithTheGivenColour) {
  video.Clear(kWhite);
  EXPECT_EQ(Pixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(639, 479), 0xFFFFFFFFu);
  video.Clear(kBlack);
  EXPECT_EQ(Pixel(320, 240), 0xFF000000u);
}

TEST_F(SdlVideoTest, ACachedLayerIsRedrawnOnlyWhenItsKeyChangesAndCoversOnlyItsArea) {
  auto file = WritePicture(dir, "one.png", 1, 1, [](int, int) { return kGreenPixel; });
  ASSERT_EQ(video.Add("One", file, 16, 16), "");
  int draws = 0;
  std::vector<uint8_t> key{1, 2, 3};
  int x = 0;
  auto layer = [&](std::span<const int>) {
    ++draws;
    video.Draw("One", 0, x, 32);
  };
  const Rect field{0, 32, 640, 448};
  for (int frame = 0; frame < 3; ++frame) {
    video.Clear(kWhite);
    video.DrawCached(key, field, layer);
  }
  EXPECT_EQ(draws, 1);
  EXPECT_EQ(Pixel(0, 32), kGreenPixel);
  EXPECT_EQ(Pixel(0, 31), 0xFFFFFFFFu) << "outside the area";
  key.push_back(4);  // a key of another length starts from a blank layer
  x = 100;
  video.Clear(kWhite);
  video.DrawCached(key, field, layer);
  EXPECT_EQ(draws, 2);
  EXPECT_EQ(Pixel(0, 32), 0xFF000000u);
  EXPECT_EQ(Pixel(100, 32), kGreenPixel);
}

TEST_F(SdlVideoTest, ALayerKeyTellsWhichBytesChanged) {
  std::vector<std::vector<int>> told;
  auto layer = [&](std::span<const int> changed) {
    told.emplace_back(changed.begin(), changed.end());
  };
  const Rect area{0, 32, 640, 448};
  video.DrawCached(std::vector<uint8_t>{1, 2, 3}, area, layer);
  video.DrawCached(std::vector<uint8_t>{1, 9, 3}, area, layer);
  video.DrawCached(std::vector<uint8_t>{1, 9, 3}, area, layer);
  video.DrawCached(std::vector<uint8_t>{0, 9, 4}, area, layer);
  video.DrawCached(std::vector<uint8_t>{0, 9}, area, layer);
  const std::vector<std::vector<int>> expected{{0, 1, 2}, {1}, {0, 2}, {0, 1}};
  EXPECT_EQ(told, expected);
}

// The real field through the real display: broken blocks redrawn cell by cell give the very
// pixels of a field drawn whole, and a frame equal to the last is not drawn again.
TEST(SdlFrames, ChangedCellsAndSkippedFramesShowWhatAFullRedrawShows) {
  SdlPlatform sdl;
  Platform real = sdl.platform();
  Game g(real);
  SdlVideo& video = static_cast<SdlVideo&>(real.display);
  ASSERT_TRUE(video.Initialize(false)) << video.LastError();
  ASSERT_EQ(video.Add("Blocks", std::string(TILLO_GAME_DIR) + "/Grafik/Blocks.png", 16, 16), "");
  g.FieldTop = kFieldTop;
  for (int n = 0; n < kCells; ++n)
    g.BlockMap.bytes[n] = static_cast<uint8_t>(n % 3 ? 1 : 128 + n % 22);
  auto frame = [&] {
    video.Clear(kBlack);
    DrawField(g, g.screen);
    video.Flip();
    return video.ReadPixels();
  };
  frame();
  for (int n = 0; n < kCells; n += 53) g.BlockMap.bytes[n] ^= 1;  // 22 cells change
  std::vector<uint32_t> partial = frame();
  // A mark put on the screen behind the display's back stays while the frames are equal.
  SDL_SetRenderDrawColor(video.renderer(), 255, 0, 0, 255);
  SDL_RenderDrawPoint(video.renderer(), 5, 100);
  EXPECT_EQ(frame()[100 * kDisplayWidth + 5], kRedPixel) << "an equal frame was drawn again";
  video.ForgetScreen();
  std::vector<uint32_t> again = frame();
  video.Free();
  ASSERT_TRUE(video.Initialize(false));
  ASSERT_EQ(video.Add("Blocks", std::string(TILLO_GAME_DIR) + "/Grafik/Blocks.png", 16, 16), "");
  std::vector<uint32_t> whole = frame();
  int differ = 0;
  for (size_t i = 0; i < whole.size(); ++i) differ += partial[i] != whole[i];
  EXPECT_EQ(differ, 0) << "pixels that differ from the field drawn whole";
  EXPECT_EQ(again, whole);
}

TEST_F(SdlVideoTest, TurnedPatternsDrawTheSameFromTheirCacheAndInsideALayer) {
  auto file = WritePicture(dir, "mark.png", 2, 1, [](int x, int y) {
    if (x >= 16) return kBluePixel;
    return x < 4 && y < 4 ? kRedPixel : 0x00000000u;  // transparent but for the mark
  });
  ASSERT_EQ(video.Add("Mark", file, 16, 16), "");
  for (int round = 0; round < 2; ++round) {
    video.Clear(kBlack);
    video.DrawCached(std::vector<uint8_t>{uint8_t(round)}, Rect{0, 32, 640, 448}, [&](auto) {
      video.Draw("Mark", 1, 200, 200);
      video.DrawRotated("Mark", 0, 200, 200, 90);
    });
    EXPECT_EQ(Pixel(214, 201), kRedPixel) << "round " << round;
    EXPECT_EQ(Pixel(201, 201), kBluePixel) << "the floor shows through, round " << round;
  }
}

TEST_F(SdlVideoTest, TextAndOutlinesAppearWhenTheCanvasIsReleased) {
  video.Clear(kBlack);
  video.SetPenColor(kWhite);
  video.SetFont("Georgia", 20);
  EXPECT_GT(video.TextWidth("Überschreiben"), 100);
  video.TextOut(10, 10, "Überschreiben");
  video.SetPenColor(kRed);
  video.Rectangle(363, 207, 381, 225);
  EXPECT_EQ(Pixel(363, 207), 0xFF000000u) << "queued until release";
  video.Release();
  EXPECT_EQ(Pixel(363, 207), kRedPixel);
  EXPECT_EQ(Pixel(380, 224), kRedPixel);
  EXPECT_EQ(Pixel(381, 225), 0xFF000000u) << "right and bottom are exclusive";
  EXPECT_EQ(Pixel(370, 215), 0xFF000000u) << "an outline, not filled";
  int white = 0;
  auto pixels = video.ReadPixels();
  for (int y = 10; y < 40; ++y) {
    for (int x = 10; x < 60; ++x) white += pixels[y * kDisplayWidth + x] == 0xFFFFFFFFu;
  }
  EXPECT_GT(white, 20);
}

TEST_F(SdlVideoTest, AMissingPictureIsAnErrorNamingTheFile) {
  std::string error = video.Add("Logo", dir / "Grafik/Logo.png", 0, 0);
  EXPECT_NE(error.find("Grafik/Logo.png"), std::string::npos) << error;
}

// The credits' last line used to touch the frame of the menu background: with the real fonts,
// pictures and menu level, no credits text may cover a block of the field.
TEST_F(SdlVideoTest, CreditsTextStaysOffEveryBlockOfTheMenuBackground) {
  const std::string game = TILLO_GAME_DIR;
  ASSERT_EQ(video.Add("Blocks", game + "/Grafik/Blocks.png", 16, 16), "");
  Platform platform = sdl.platform();
  Game g(platform);
  g.FieldTop = kFieldTop;
  g.AppDir = game + "/";
  LoadLevel(g, platform.files, MenuLevelPath(g));
  ASSERT_EQ(g.EditorDialog, dlgNone);
  for (uint8_t language : {0, 1}) {
    SCOPED_TRACE("language " + std::to_string(language));
    g.Language = language;
    video.Clear(kBlack);
    DrawField(g, g.screen);
    const std::vector<uint32_t> field = video.ReadPixels();
    DrawCredits(g, g.screen);
    const std::vector<uint32_t> credits = video.ReadPixels();
    int covered = 0, written = 0;
    std::string first;
    for (int y = kFieldTop; y < kDisplayHeight; ++y) {
      for (int x = 0; x < kDisplayWidth; ++x) {
        if (field[y * kDisplayWidth + x] == credits[y * kDisplayWidth + x]) continue;
        ++written;
        int c = x / 16, r = (y - kFieldTop) / 16;
        if ((g.BlockMap(c, r) & 127) == 0) continue;
        if (covered++ == 0) first = "(" + std::to_string(x) + "," + std::to_string(y) + ")";
      }
    }
    EXPECT_GT(written, 1000) << "the credits were not drawn";
    EXPECT_EQ(covered, 0) << "text over blocks, first at pixel " << first;
  }
}

// The credits screen points to Credits.txt: the build puts it beside the program, and every
// name of the screen stands there under the heading it has on the screen.
TEST(Credits, CreditsTxtListsTheScreensNamesUnderTheirHeadingsAndTheLibraries) {
  std::ifstream in(std::string(TILLO_GAME_DIR) + "/Credits.txt");
  ASSERT_TRUE(in) << "no Credits.txt in the game folder";
  std::map<std::string, std::string> headingOf;  // name line -> heading
  std::string line, heading, all;
  while (std::getline(in, line)) {
    all += line + "\n";
    if (line.empty()) continue;
    if (line[0] != ' ') {
      heading = line;
    } else if (line.rfind("  ", 0) == 0 && line[2] != ' ') {
      headingOf[line.substr(2)] = heading;
    }
  }
  HeadlessPlatform headless;
  Platform platform = headless.platform();
  Game g(platform);
  g.Language = 1;
  DrawCredits(g, g.screen);
  // The screen's name lines by y, with the heading each stands under and that heading's name
  // in the file.
  const struct {
    int y;
    const char* heading;
  } names[] = {{190, "Programming"}, {280, "Music and SFX"}, {370, "Graphics"}, {400, "Graphics"}};
  for (const auto& n : names) {
    std::string name;
    for (const DrawCall& d : headless.Drawn("text")) {
      if (d.y == n.y) name = d.text;
    }
    ASSERT_FALSE(name.empty()) << "no credits line at y " << n.y;
    EXPECT_EQ(headingOf[name], n.heading) << name;
  }
  for (const char* library :
       {"SDL2 ", "libpng", "mpg123", "SDL2_ttf", "fontconfig", "Dear ImGui", "LAME"}) {
    EXPECT_NE(all.find(library), std::string::npos) << library;
  }
}

TEST(SdlSound, CommandStringsPlayMp3OverTheMixer) {
  SdlPlatform sdl;
  Sound& sound = sdl.platform().sound;
  const std::string step = std::string(TILLO_GAME_DIR) + "/Sound/Step0.mp3";
  const std::string music = std::string(TILLO_GAME_DIR) + "/Sound/Musik.mp3";
  EXPECT_EQ(sound.mciSendString("OPEN " + step + " ALIAS Step0"), 0u);
  EXPECT_EQ(sound.mciSendString("OPEN " + music + " ALIAS Musik"), 0u);
  EXPECT_EQ(sound.mciSendString("Setaudio Musik output volume to 500"), 0u);
  EXPECT_EQ(sound.mciSendString("Play Musik from 0 repeat"), 0u);
  EXPECT_EQ(sound.mciSendString("Play Step0 from 0"), 0u);
  EXPECT_EQ(sound.mciSendString("Play Step0 from 0"), 0u) << "restarts";
  EXPECT_EQ(sound.mciSendString("Stop Step0"), 0u);
  EXPECT_EQ(sound.mciSendString("Close Step0"), 0u);
  EXPECT_NE(sound.mciSendString("Play Step0 from 0"), 0u) << "closed";
  EXPECT_NE(sound.mciSendString("OPEN /nonexistent/x.mp3 ALIAS X"), 0u);
  EXPECT_NE(sound.mciSendString("Play X from 0"), 0u);
  EXPECT_NE(sound.mciSendString("Rewind Musik"), 0u);
  EXPECT_NE(sound.mciSendString(""), 0u);
  EXPECT_EQ(sound.mciSendString("Close Musik"), 0u);
}

// Samples pulled from the mixer as the device would: what plays, how loud, and for how long.
TEST(SdlSound, AliasesMixAtTheirVolumeAndEndOrRepeat) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
  SdlSound sound(false);
  const std::string dir = TILLO_GAME_DIR;
  ASSERT_EQ(sound.mciSendString("OPEN " + dir + "/Sound/Step0.mp3 ALIAS Step0"), 0u);
  ASSERT_EQ(sound.mciSendString("OPEN " + dir + "/Sound/Musik.mp3 ALIAS Musik"), 0u);
  auto peak = [&](int frames) {
    std::vector<int16_t> out(2 * frames);
    sound.Mix(out.data(), frames);
    int most = 0;
    for (int16_t v : out) most = std::max(most, std::abs(int{v}));
    return most;
  };
  const int second = 44100;
  EXPECT_EQ(peak(4096), 0) << "nothing plays";
  sound.mciSendString("Play Step0 from 0");
  EXPECT_GT(peak(4096), 1000);
  peak(2 * second);
  EXPECT_EQ(peak(4096), 0) << "a step sound ends";
  sound.mciSendString("Play Step0 from 0 repeat");
  peak(2 * second);
  EXPECT_GT(peak(second), 1000) << "a repeated sound starts again";
  sound.mciSendString("Stop Step0");
  EXPECT_EQ(peak(4096), 0) << "stopped";

  sound.mciSendString("Play Musik from 0");
  int full = peak(second);
  sound.mciSendString("Play Musik from 0");
  sound.mciSendString("Setaudio Musik output volume to 500");
  int half = peak(second);
  EXPECT_GT(full, 1000) << "the music streams";
  EXPECT_NEAR(half, full / 2, 2) << "the same second at half volume";
  sound.mciSendString("Setaudio Musik output volume to 0");
  EXPECT_EQ(peak(4096), 0);
  sound.mciSendString("Close Musik");
  sound.mciSendString("Close Step0");
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Two explosions at once pass full scale (a busy round clipped about twice a second): the mix
// turns down instead, as a whole, and comes back up.
TEST(SdlSound, VoicesThatWouldClipTurnTheWholeMixDown) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
  SdlSound sound(false);
  const std::string file = std::string(TILLO_GAME_DIR) + "/Sound/Explosion.mp3";
  ASSERT_EQ(sound.mciSendString("OPEN " + file + " ALIAS A"), 0u);
  ASSERT_EQ(sound.mciSendString("OPEN " + file + " ALIAS B"), 0u);
  auto mix = [&sound](int frames) {
    std::vector<int16_t> out(2 * frames);
    sound.Mix(out.data(), frames);
    return out;
  };
  auto loudest = [](const std::vector<int16_t>& samples) {
    int most = 0;
    for (int16_t v : samples) most = std::max(most, std::abs(int{v}));
    return most;
  };
  const int second = 44100;
  sound.mciSendString("Play A from 0");
  const std::vector<int16_t> alone = mix(second);
  const int peak = loudest(alone);
  ASSERT_GT(2 * peak, 32767) << "the fixture must pass full scale";
  sound.mciSendString("Play A from 0");
  sound.mciSendString("Play B from 0");
  const std::vector<int16_t> both = mix(second);
  EXPECT_LT(loudest(both), 32767) << "nothing at full scale";
  EXPECT_GT(loudest(both), peak) << "still louder than one";
  mix(second);  // both end; the gain comes back
  sound.mciSendString("Play A from 0");
  EXPECT_EQ(mix(second), alone) << "a mix that fits plays as it is";
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// A figure walks with a virtual game controller's d-pad and drops a bomb with its A button.
TEST(SdlJoysticksTest, AVirtualControllerMovesAFigure) {
  SdlPlatform sdl;
  HeadlessPlatform headless;
  Platform platform = headless.platform();
  SdlJoysticks joysticks;
  Platform mixed{.display = platform.display,
                 .images = platform.images,
                 .canvas = platform.canvas,
                 .form = platform.form,
                 .keyboard = platform.keyboard,
                 .joysticks = joysticks,
                 .sound = platform.sound,
                 .system = platform.system,
                 .files = platform.files};
  int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 15, 0);
  ASSERT_GE(device, 0) << SDL_GetError();
  SDL_Joystick* virtualJoystick = SDL_JoystickOpen(device);

  Game g(mixed);
  g.LastPlayer = 1;
  g.FieldTop = kFieldTop;
  StartRound(g);
  ASSERT_TRUE(g.Players[0].Joystick.Present);
  EXPECT_FALSE(g.Players[1].Joystick.Present);

  SDL_JoystickSetVirtualButton(virtualJoystick, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1);
  SDL_JoystickSetVirtualButton(virtualJoystick, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickUpdate();
  SchrittTimerTimer(g);
  MoveFigures(g, g.cues);
  EXPECT_EQ(g.Players[0].X, 2);
  EXPECT_EQ(g.FireMap(2, 1), kFreshFuse);

  SDL_JoystickSetVirtualButton(virtualJoystick, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0);
  SDL_JoystickSetVirtualButton(virtualJoystick, SDL_CONTROLLER_BUTTON_A, 0);
  SDL_JoystickSetVirtualAxis(virtualJoystick, SDL_CONTROLLER_AXIS_LEFTY, 32767);
  SDL_JoystickUpdate();
  SchrittTimerTimer(g);
  MoveFigures(g, g.cues);
  EXPECT_EQ(g.Players[0].Y, 2) << "the stick's outer quarter moves too";

  SDL_JoystickClose(virtualJoystick);
  SDL_JoystickDetachVirtual(device);
  SDL_JoystickUpdate();
  SchrittTimerTimer(g);  // unplugged: no crash, no input
  EXPECT_FALSE(g.Players[0].Joystick.Valid);
}

// On some pads the raw axes 0 and 1 are not the left stick: a device SDL knows as a game
// controller is read by its mapped left stick; a plain joystick keeps its raw axes 0 and 1.
TEST(SdlJoysticksTest, AControllerSteersByItsMappedLeftStickAndAJoystickByItsRawAxes) {
  SdlPlatform sdl;
  constexpr uint32_t kMiddle = 32768;
  const struct {
    const char* name;
    SDL_JoystickType type;
    uint32_t axisMask;  // which controller axes the raw axes 0 and 1 are
    uint32_t wantX, wantY;
  } cases[] = {
      {"controller whose raw axes 0 and 1 are its right stick", SDL_JOYSTICK_TYPE_GAMECONTROLLER,
       (1u << SDL_CONTROLLER_AXIS_RIGHTX) | (1u << SDL_CONTROLLER_AXIS_RIGHTY), kMiddle, kMiddle},
      {"controller whose raw axes 0 and 1 are its left stick", SDL_JOYSTICK_TYPE_GAMECONTROLLER,
       (1u << SDL_CONTROLLER_AXIS_LEFTX) | (1u << SDL_CONTROLLER_AXIS_LEFTY), 0, 65535},
      {"plain joystick", SDL_JOYSTICK_TYPE_UNKNOWN, 0, 0, 65535},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = c.type;
    desc.naxes = 2;
    desc.nbuttons = 4;
    desc.axis_mask = c.axisMask;
    int device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0) << SDL_GetError();
    ASSERT_EQ(SDL_IsGameController(device) == SDL_TRUE, c.type != SDL_JOYSTICK_TYPE_UNKNOWN);
    SDL_Joystick* pad = SDL_JoystickOpen(device);
    SdlJoysticks joysticks;
    JOYCAPSA caps;
    ASSERT_EQ(joysticks.joyGetDevCapsA(device, caps), JOYERR_NOERROR);
    SDL_JoystickSetVirtualAxis(pad, 0, -32768);
    SDL_JoystickSetVirtualAxis(pad, 1, 32767);
    SDL_JoystickUpdate();
    JOYINFO info;
    ASSERT_EQ(joysticks.joyGetPos(device, info), JOYERR_NOERROR);
    EXPECT_EQ(info.wXpos, c.wantX);
    EXPECT_EQ(info.wYpos, c.wantY);
    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(device);
    SDL_JoystickUpdate();
  }
}

// Shift, Ctrl and Alt come by their side, as the default keys name them: re-entering player 1's
// keys used to give the plain Ctrl, which then clashed with player 2's.
TEST(SdlKeys, KeyEventsReportWindowsCodesWithSidedModifiers) {
  struct Case {
    SDL_Scancode scancode;
    SDL_Keycode sym;
    uint16_t vk;
  } cases[] = {
      {SDL_SCANCODE_A, SDLK_a, 65},
      {SDL_SCANCODE_Y, SDLK_z, 90},  // a German layout's Z
      {SDL_SCANCODE_LCTRL, SDLK_LCTRL, 162},
      {SDL_SCANCODE_RCTRL, SDLK_RCTRL, 163},
      {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, 160},
      {SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, 161},
      {SDL_SCANCODE_LALT, SDLK_LALT, 164},
      {SDL_SCANCODE_RALT, SDLK_RALT, 165},
      {SDL_SCANCODE_RALT, SDLK_MODE, 165},  // AltGr on a German layout
      {SDL_SCANCODE_RETURN, SDLK_RETURN, 13},
      {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 27},
      {SDL_SCANCODE_F2, SDLK_F2, 113},
      {SDL_SCANCODE_LEFT, SDLK_LEFT, 37},
      {SDL_SCANCODE_DOWN, SDLK_DOWN, 40},
      {SDL_SCANCODE_5, SDLK_5, 53},
      {SDL_SCANCODE_KP_5, SDLK_KP_5, 101},
      {SDL_SCANCODE_SPACE, SDLK_SPACE, 32},
      {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 13},
  };
  for (const Case& c : cases) {
    SDL_Keysym key{c.scancode, c.sym, 0, 0};
    EXPECT_EQ(VirtualKeyFromEvent(key), c.vk) << SDL_GetScancodeName(c.scancode);
  }
}

// Keys without a letter or digit get the Windows code of the same key on the user's layout:
// punctuation by its character (the OEM codes), the rest by position.
const struct LayoutKey {
  const char* layout;
  SDL_Scancode scancode;
  SDL_Keycode sym;
  uint16_t vk;
} kLayoutKeys[] = {
    {"us", SDL_SCANCODE_COMMA, ',', 188},
    {"us", SDL_SCANCODE_PERIOD, '.', 190},
    {"us", SDL_SCANCODE_MINUS, '-', 189},
    {"us", SDL_SCANCODE_EQUALS, '=', 187},
    {"us", SDL_SCANCODE_LEFTBRACKET, '[', 219},
    {"us", SDL_SCANCODE_RIGHTBRACKET, ']', 221},
    {"us", SDL_SCANCODE_SEMICOLON, ';', 186},
    {"us", SDL_SCANCODE_APOSTROPHE, '\'', 222},
    {"us", SDL_SCANCODE_BACKSLASH, '\\', 220},
    {"us", SDL_SCANCODE_SLASH, '/', 191},
    {"us", SDL_SCANCODE_GRAVE, '`', 192},
    {"us", SDL_SCANCODE_APPLICATION, SDLK_APPLICATION, 93},
    {"us", SDL_SCANCODE_LGUI, SDLK_LGUI, 91},
    {"us", SDL_SCANCODE_RGUI, SDLK_RGUI, 92},
    {"us", SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK, 145},
    {"us", SDL_SCANCODE_F13, SDLK_F13, 124},
    {"us", SDL_SCANCODE_F24, SDLK_F24, 135},
    {"de", SDL_SCANCODE_SEMICOLON, 0xF6, 192},    // ö
    {"de", SDL_SCANCODE_APOSTROPHE, 0xE4, 222},   // ä
    {"de", SDL_SCANCODE_LEFTBRACKET, 0xFC, 186},  // ü
    {"de", SDL_SCANCODE_BACKSLASH, '#', 191},
    {"de", SDL_SCANCODE_NONUSBACKSLASH, '<', 226},
    {"de", SDL_SCANCODE_SLASH, '-', 189},
    {"de", SDL_SCANCODE_RIGHTBRACKET, '+', 187},
    {"de", SDL_SCANCODE_MINUS, 0xDF, 219},  // ß
};

TEST(SdlKeys, EveryKeyGetsTheWindowsCodeOfItsLayout) {
  for (const LayoutKey& c : kLayoutKeys) {
    SDL_Keysym key{c.scancode, c.sym, 0, 0};
    EXPECT_EQ(VirtualKeyFromEvent(key), c.vk) << c.layout << " " << SDL_GetScancodeName(c.scancode);
  }
}

// The state answers for the codes the events give: play reads back the captured keys. The
// test's video driver has the US layout.
TEST(SdlKeys, TheKeyStateReadsTheCapturedKeysBack) {
  SdlPlatform sdl;
  Uint8* state = const_cast<Uint8*>(SDL_GetKeyboardState(nullptr));
  struct Case {
    SDL_Scancode scancode;
    uint16_t vk;
  } cases[] = {{SDL_SCANCODE_KP_ENTER, 13}, {SDL_SCANCODE_RETURN, 13}};
  std::vector<Case> all(std::begin(cases), std::end(cases));
  for (const LayoutKey& c : kLayoutKeys) {
    if (std::string(c.layout) == "us") all.push_back({c.scancode, c.vk});
  }
  all.push_back({SDL_SCANCODE_NONUSBACKSLASH, 226});
  for (const Case& c : all) {
    SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
    EXPECT_FALSE(VirtualKeyDown(c.vk));
    state[c.scancode] = 1;
    EXPECT_TRUE(VirtualKeyDown(c.vk));
    for (const Case& other : all) {
      EXPECT_TRUE(other.vk == c.vk || !VirtualKeyDown(other.vk)) << "code " << other.vk;
    }
    state[c.scancode] = 0;
  }
}

// A settings file may hold the plain code of Shift, Ctrl or Alt (a capture used to store it):
// it answers for either key, each side only for its own.
TEST(SdlKeys, APlainModifierCodeAnswersForEitherSide) {
  SdlPlatform sdl;
  Uint8* state = const_cast<Uint8*>(SDL_GetKeyboardState(nullptr));
  struct Case {
    SDL_Scancode scancode;
    uint16_t plain, side, otherSide;
  } cases[] = {
      {SDL_SCANCODE_LSHIFT, 16, 160, 161}, {SDL_SCANCODE_RSHIFT, 16, 161, 160},
      {SDL_SCANCODE_LCTRL, 17, 162, 163},  {SDL_SCANCODE_RCTRL, 17, 163, 162},
      {SDL_SCANCODE_LALT, 18, 164, 165},   {SDL_SCANCODE_RALT, 18, 165, 164},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
    EXPECT_FALSE(VirtualKeyDown(c.plain));
    state[c.scancode] = 1;
    EXPECT_TRUE(VirtualKeyDown(c.plain));
    EXPECT_TRUE(VirtualKeyDown(c.side));
    EXPECT_FALSE(VirtualKeyDown(c.otherSide));
    state[c.scancode] = 0;
  }
}

// Responsive keys: a press the event queue saw answers down until the next sample, even when
// its release came in the same batch; left and right modifiers stay apart.
TEST(SdlKeys, APressLatchesUntilTheNextSampleOnlyWhenAskedTo) {
  SdlPlatform sdl;
  Keyboard& keyboard = sdl.platform().keyboard;
  auto tap = [](SDL_Scancode sc) {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
      SDL_Event e{};
      e.type = type;
      e.key.keysym.scancode = sc;
      SDL_PushEvent(&e);
    }
  };
  auto down = [&keyboard](int vk) { return (keyboard.GetKeyState(vk) & 0x8000) != 0; };
  for (bool latch : {false, true}) {
    SCOPED_TRACE(latch ? "responsive" : "sampled");
    keyboard.Sampled(latch);
    tap(SDL_SCANCODE_J);
    tap(SDL_SCANCODE_LCTRL);
    EXPECT_EQ(down('J'), latch);
    EXPECT_EQ(down(162), latch) << "left Ctrl";
    EXPECT_EQ(down(17), latch) << "Ctrl";
    EXPECT_FALSE(down(163)) << "right Ctrl";
    EXPECT_FALSE(down('K'));
    keyboard.Sampled(latch);
    EXPECT_FALSE(down('J')) << "spent by the sample";
  }
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// Alt+Enter switches the window and nothing else: its Enter, held after the switch or latched
// by a quick tap, used to confirm on the menus. A plain Enter after it counts again.
TEST(SdlKeys, TheEnterOfAltEnterIsUpForTheGameUntilLetGo) {
  SdlPlatform sdl;
  Keyboard& keyboard = sdl.platform().keyboard;
  Uint8* state = const_cast<Uint8*>(SDL_GetKeyboardState(nullptr));
  auto key = [state](Uint32 type, SDL_Scancode sc, Uint16 mod) {
    state[sc] = type == SDL_KEYDOWN;
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = sc;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  };
  auto down = [&keyboard](int vk) { return (keyboard.GetKeyState(vk) & 0x8000) != 0; };
  for (bool latch : {false, true}) {
    SCOPED_TRACE(latch ? "responsive" : "sampled");
    struct Case {
      SDL_Scancode scancode;
      int vk;
      Uint16 switching, plain;  // the modifiers held
    } cases[] = {{SDL_SCANCODE_RETURN, 13, KMOD_LALT, KMOD_NONE},
                 {SDL_SCANCODE_F11, 122, KMOD_NONE, KMOD_RALT}};
    for (auto [sc, vk, switching, plain] : cases) {
      SCOPED_TRACE(vk);
      keyboard.Sampled(latch);
      key(SDL_KEYDOWN, sc, switching);
      EXPECT_FALSE(down(vk));
      keyboard.Sampled(latch);
      EXPECT_FALSE(down(vk)) << "still held";
      key(SDL_KEYUP, sc, KMOD_NONE);
      EXPECT_FALSE(down(vk));
      key(SDL_KEYDOWN, sc, plain);
      EXPECT_TRUE(down(vk)) << "pressed again without the switch";
      key(SDL_KEYUP, sc, KMOD_NONE);
      EXPECT_EQ(down(vk), latch);
    }
  }
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// With no display SDL picks a driver that shows nothing; unless the user named it, the window
// counts as one that cannot be opened.
TEST(SdlForm, AnUnseenVideoDriverOpensNoWindowUnlessAskedForByName) {
  const struct {
    const char* videoDriver;  // nullptr: not set
    bool opens;
  } cases[] = {{nullptr, false}, {"offscreen", true}, {"dummy", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.videoDriver ? c.videoDriver : "no driver named");
    RunInChild([&] {
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      if (c.videoDriver) {
        setenv("SDL_VIDEODRIVER", c.videoDriver, 1);
      } else {
        unsetenv("SDL_VIDEODRIVER");
      }
      SdlPlatform sdl;
      EXPECT_EQ(sdl.form().ok(), c.opens);
      if (!c.opens) {
        EXPECT_NE(sdl.form().error().find("no display"), std::string::npos);
      }
    });
  }
}

TEST(LangId, LocalesMapToWindowsLanguageIds) {
  struct Case {
    const char* locale;
    uint16_t id;
  } cases[] = {{"de_DE.UTF-8", 1031}, {"de_AT.UTF-8", 3079},
               {"de_CH", 2055},       {"de", 1031},
               {"en_US.UTF-8", 1033}, {"en_GB.UTF-8@euro", 2057},
               {"fr_FR", 1036},       {"C", 1033},
               {"POSIX", 1033},       {"", 1033},
               {"xx_YY", 1033}};
  for (const Case& c : cases) EXPECT_EQ(LangIdFromLocale(c.locale), c.id) << c.locale;
}

}  // namespace
}  // namespace tillo::test
