// Keyboard state, joysticks and game controllers, sound commands and system facts on SDL.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "platform/lang_id.h"
#include "platform/sdl_keys.h"
#include "platform/sdl_platform.h"

namespace tillo {
namespace {

constexpr uint32_t kAxisMax = 65535;  // the Windows joystick range is 0..65535 per axis
constexpr uint32_t MCIERR_UNRECOGNIZED_COMMAND = 261;
constexpr uint32_t MCIERR_INVALID_DEVICE_NAME = 263;
constexpr uint32_t MCIERR_CANNOT_LOAD = 266;
// MP3 files larger than this (about 16 s) are streamed: decoding a long piece of music whole
// would hold some ten megabytes for the whole run.
constexpr off_t kStreamAbove = 256 * 1024;

uint32_t AxisValue(int16_t axis) {
  return static_cast<uint32_t>(axis + 32768);
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

}  // namespace

SdlKeyboard::~SdlKeyboard() {
  if (watching_) SDL_DelEventWatch(OnEvent, this);
}

int16_t SdlKeyboard::GetKeyState(int virtualKey) {
  return VirtualKeyDown(virtualKey, &latch_, &heldBack_) ? static_cast<int16_t>(0x8000) : 0;
}

void SdlKeyboard::Watch(SdlJoysticks& pads) {
  pads_ = &pads;
  if (!watching_) SDL_AddEventWatch(OnEvent, this);
  watching_ = true;
}

int SdlKeyboard::OnEvent(void* keyboard, SDL_Event* e) {
  auto& self = *static_cast<SdlKeyboard*>(keyboard);
  if (e->type == SDL_KEYUP) self.heldBack_.reset(e->key.keysym.scancode);
  if (e->type != SDL_KEYDOWN || e->key.repeat) return 0;
  SDL_Scancode key = e->key.keysym.scancode;
  if (SwitchesWindow(e->key.keysym)) {
    self.heldBack_.set(key);
  } else {
    self.latch_.Press(key);
  }
  return 0;
}

void SdlKeyboard::Sampled(bool latch) {
  latch_.Sampled(latch);
  if (pads_) pads_->Sampled(latch);
}

SdlJoysticks::~SdlJoysticks() {
  if (watching_) SDL_DelEventWatch(Watch, this);
  for (uint32_t id = 0; id < joysticks_.size(); ++id) CloseDevice(id);
}

void SdlJoysticks::Sampled(bool latch) {
  if (latch && !watching_) {
    SDL_AddEventWatch(Watch, this);
    watching_ = true;
  }
  latched_ = {};
  latch_ = latch;
}

namespace {

// The reading furthest out: buttons held at any moment, each axis furthest from its centre.
void Widen(JOYINFO& far, const JOYINFO& now) {
  auto out = [](uint32_t v) { return v > kAxisMax / 2 ? v - kAxisMax / 2 : kAxisMax / 2 - v; };
  if (out(now.wXpos) > out(far.wXpos)) far.wXpos = now.wXpos;
  if (out(now.wYpos) > out(far.wYpos)) far.wYpos = now.wYpos;
  far.wButtons |= now.wButtons;
}

}  // namespace

// Each change of a stick or button is read through the same mapping as a sample reads it, so
// a latched reading means what a sample at that moment would have seen.
int SdlJoysticks::Watch(void* pads, SDL_Event* e) {
  auto& self = *static_cast<SdlJoysticks*>(pads);
  bool input = (e->type >= SDL_JOYAXISMOTION && e->type <= SDL_JOYBUTTONUP) ||
               (e->type >= SDL_CONTROLLERAXISMOTION && e->type <= SDL_CONTROLLERBUTTONUP);
  if (!self.latch_ || !input) return 0;
  for (uint32_t id = 0; id < self.joysticks_.size(); ++id) {
    JOYINFO now;
    if (self.Read(id, now) != JOYERR_NOERROR) continue;
    if (self.latched_[id])
      Widen(*self.latched_[id], now);
    else
      self.latched_[id] = now;
  }
  return 0;
}

void SdlJoysticks::CloseDevice(uint32_t id) {
  if (controllers_[id])
    SDL_GameControllerClose(controllers_[id]);
  else if (joysticks_[id])
    SDL_JoystickClose(joysticks_[id]);
  controllers_[id] = nullptr;
  joysticks_[id] = nullptr;
  latched_[id].reset();
}

// Joystick id i is the i-th attached device; opening it again finds a device plugged in since.
uint32_t SdlJoysticks::joyGetDevCapsA(uint32_t id, JOYCAPSA& caps) {
  if (id >= joysticks_.size()) return JOYERR_UNPLUGGED;
  CloseDevice(id);
  if (static_cast<int>(id) >= SDL_NumJoysticks()) return JOYERR_UNPLUGGED;
  if (SDL_IsGameController(id)) {
    controllers_[id] = SDL_GameControllerOpen(id);
    if (controllers_[id]) joysticks_[id] = SDL_GameControllerGetJoystick(controllers_[id]);
  } else {
    joysticks_[id] = SDL_JoystickOpen(id);
  }
  if (!joysticks_[id]) return JOYERR_UNPLUGGED;
  caps = JOYCAPSA{0, kAxisMax, 0, kAxisMax};
  return JOYERR_NOERROR;
}

uint32_t SdlJoysticks::joyGetPos(uint32_t id, JOYINFO& info) {
  uint32_t result = Read(id, info);
  if (result == JOYERR_NOERROR && latched_[id]) Widen(info, *latched_[id]);
  return result;
}

uint32_t SdlJoysticks::Read(uint32_t id, JOYINFO& info) {
  if (id >= joysticks_.size() || !joysticks_[id] || !SDL_JoystickGetAttached(joysticks_[id])) {
    return JOYERR_UNPLUGGED;
  }
  SDL_Joystick* j = joysticks_[id];
  info = JOYINFO{AxisValue(SDL_JoystickGetAxis(j, 0)), AxisValue(SDL_JoystickGetAxis(j, 1)), 0, 0};
  if (SDL_GameController* c = controllers_[id]) {
    // A controller's raw axes 0 and 1 are not the left stick on every pad; its mapping says
    // which are. The d-pad pushes the position to its edge; the face buttons are buttons 1..4.
    info.wXpos = AxisValue(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX));
    info.wYpos = AxisValue(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
    if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT)) info.wXpos = 0;
    if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) info.wXpos = kAxisMax;
    if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_UP)) info.wYpos = 0;
    if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_DOWN)) info.wYpos = kAxisMax;
    const SDL_GameControllerButton face[4] = {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B,
                                              SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y};
    for (int n = 0; n < 4; ++n) {
      if (SDL_GameControllerGetButton(c, face[n])) info.wButtons |= 1u << n;
    }
  } else {
    int buttons = std::min(SDL_JoystickNumButtons(j), 32);
    for (int n = 0; n < buttons; ++n) {
      if (SDL_JoystickGetButton(j, n)) info.wButtons |= 1u << n;
    }
  }
  return JOYERR_NOERROR;
}

namespace {

constexpr int kRate = 44100;  // Hz; the sounds are made at this rate, others are resampled
// The mix's own limiter (see Mix): its highest sample, a little under full scale (SDL's
// resampler, for a device at another rate, may overshoot), and how fast its gain moves.
constexpr float kCeiling = 32000.0f;
constexpr float kAttackFrames = 32.0f;                  // 0.7 ms from no cut to the deepest
constexpr float kReleasePerFrame = 1.0f / (kRate / 2);  // half a second from the deepest back

// A decoder that gives 16-bit stereo at kRate whatever the file holds; null if it cannot read
// the file.
mpg123_handle* OpenMp3(const std::string& file) {
  mpg123_handle* h = mpg123_new(nullptr, nullptr);
  if (!h) return nullptr;
  mpg123_param(h, MPG123_ADD_FLAGS, MPG123_FORCE_STEREO | MPG123_QUIET, 0);  // gapless stays on
  mpg123_param(h, MPG123_FORCE_RATE, kRate, 0);
  mpg123_format_none(h);
  mpg123_format(h, kRate, MPG123_STEREO, MPG123_ENC_SIGNED_16);
  if (mpg123_open(h, file.c_str()) != MPG123_OK) {
    mpg123_delete(h);
    return nullptr;
  }
  return h;
}

void MixCallback(void* sound, Uint8* stream, int bytes) {
  static_cast<SdlSound*>(sound)->Mix(reinterpret_cast<int16_t*>(stream), bytes / 4);
}

}  // namespace

SdlSound::SdlSound(bool play, std::string dataFolder) : data_(std::move(dataFolder)) {
  SDL_AudioSpec want{}, have{};
  want.freq = kRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = MixCallback;
  want.userdata = this;
  // No audio device: every command fails quietly and the game runs silent.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ && play) SDL_PauseAudioDevice(device_, 0);
}

SdlSound::~SdlSound() {
  if (device_) SDL_CloseAudioDevice(device_);
  for (auto& [name, alias] : aliases_) mpg123_delete(alias.stream);
}

size_t SdlSound::Stream(Alias& a, int16_t* buffer, size_t count) {
  size_t got = 0;
  while (got < count) {
    size_t bytes = 0;
    int result = mpg123_read(a.stream, reinterpret_cast<unsigned char*>(buffer + got),
                             (count - got) * 2, &bytes);
    got += bytes / 2;
    if (result == MPG123_NEW_FORMAT) continue;
    if (result != MPG123_OK) break;  // the end, or a broken file
  }
  return got;
}

void SdlSound::Mix(int16_t* out, int frames) {
  size_t count = static_cast<size_t>(frames) * 2;
  sum_.assign(count, 0);
  for (auto& [name, a] : aliases_) {
    if (!a.playing) continue;
    bool restarted = false;
    for (size_t done = 0; done < count && a.playing;) {
      const int16_t* from = nullptr;
      size_t n = 0;
      if (a.stream) {
        decoded_.resize(count - done);
        n = Stream(a, decoded_.data(), count - done);
        from = decoded_.data();
      } else {
        n = std::min(count - done, a.samples.size() - a.at);
        from = a.samples.data() + a.at;
        a.at += n;
      }
      for (size_t i = 0; i < n; ++i) sum_[done + i] += from[i] * a.volume / SDL_MIX_MAXVOLUME;
      done += n;
      if (done < count) {  // the end of the sound; one that gives nothing at all stops
        a.playing = a.repeat && !(restarted && n == 0);
        restarted = true;
        a.at = 0;
        if (a.stream) mpg123_seek(a.stream, 0, SEEK_SET);
      }
    }
  }
  // A busy round stacks the explosion, a footstep and the music past full scale. Rather than
  // clip, the whole mix turns down where a buffer would pass it, within kAttackFrames (each
  // frame meanwhile held under full scale by itself), and back up over about half a second:
  // one gain for all voices keeps music and effects as loud as each other, and a mix that fits
  // plays as it is.
  int32_t loudest = 1;
  for (int32_t v : sum_) loudest = std::max(loudest, std::abs(v));
  const float fits = std::min(1.0f, kCeiling / static_cast<float>(loudest));
  for (size_t i = 0; i < count; i += 2) {
    gain_ = std::max(std::min(fits, gain_ + kReleasePerFrame), gain_ - 1.0f / kAttackFrames);
    int32_t frame = std::max({1, std::abs(sum_[i]), std::abs(sum_[i + 1])});
    float gain = std::min(gain_, kCeiling / static_cast<float>(frame));
    out[i] = static_cast<int16_t>(std::lround(static_cast<float>(sum_[i]) * gain));
    out[i + 1] = static_cast<int16_t>(std::lround(static_cast<float>(sum_[i + 1]) * gain));
  }
}

uint32_t SdlSound::Open(const std::string& file, const std::string& name) {
  if (!device_) return MCIERR_CANNOT_LOAD;
  if (aliases_.count(name)) return MCIERR_INVALID_DEVICE_NAME;  // the alias is taken
  std::string path = file.starts_with('/') ? file : data_ + file;
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return MCIERR_CANNOT_LOAD;
  Alias alias;
  alias.stream = OpenMp3(path);
  if (!alias.stream) return MCIERR_CANNOT_LOAD;
  if (info.st_size <= kStreamAbove) {
    std::vector<int16_t> block(16384);
    while (size_t n = Stream(alias, block.data(), block.size()))
      alias.samples.insert(alias.samples.end(), block.begin(), block.begin() + n);
    mpg123_delete(alias.stream);
    alias.stream = nullptr;
    if (alias.samples.empty()) return MCIERR_CANNOT_LOAD;
  }
  SDL_LockAudioDevice(device_);
  aliases_[name] = std::move(alias);
  SDL_UnlockAudioDevice(device_);
  return 0;
}

uint32_t SdlSound::mciSendString(const std::string& command) {
  std::vector<std::string> w;
  for (size_t at = 0; at < command.size();) {
    size_t end = command.find(' ', at);
    if (end == std::string::npos) end = command.size();
    if (end > at) w.push_back(command.substr(at, end - at));
    at = end + 1;
  }
  if (w.size() == 4 && Lower(w[0]) == "open" && Lower(w[2]) == "alias") return Open(w[1], w[3]);
  if (w.size() < 2) return MCIERR_UNRECOGNIZED_COMMAND;
  std::string verb = Lower(w[0]);
  auto it = aliases_.find(w[1]);
  if (it == aliases_.end()) return MCIERR_INVALID_DEVICE_NAME;
  Alias& a = it->second;
  // The callback reads the aliases: it waits while one changes.
  struct Locked {
    SDL_AudioDeviceID device;
    explicit Locked(SDL_AudioDeviceID d) : device(d) { SDL_LockAudioDevice(device); }
    ~Locked() { SDL_UnlockAudioDevice(device); }
  } locked(device_);
  if (verb == "play" && (w.size() == 4 || w.size() == 5) && Lower(w[2]) == "from" && w[3] == "0") {
    bool repeat = w.size() == 5 && Lower(w[4]) == "repeat";
    if (w.size() == 5 && !repeat) return MCIERR_UNRECOGNIZED_COMMAND;
    if (a.stream && mpg123_seek(a.stream, 0, SEEK_SET) < 0) return MCIERR_CANNOT_LOAD;
    a.at = 0;
    a.repeat = repeat;
    a.playing = true;
    return 0;
  }
  if (verb == "stop" && w.size() == 2) {
    a.playing = false;
    return 0;
  }
  if (verb == "setaudio" && w.size() == 6 && Lower(w[2]) == "output" && Lower(w[3]) == "volume" &&
      Lower(w[4]) == "to") {
    a.volume = std::clamp(std::atoi(w[5].c_str()), 0, 1000) * SDL_MIX_MAXVOLUME / 1000;
    return 0;
  }
  if (verb == "close" && w.size() == 2) {
    mpg123_delete(a.stream);
    aliases_.erase(it);
    return 0;
  }
  return MCIERR_UNRECOGNIZED_COMMAND;
}

// The language the user chose, as Windows would number it: the locale variables in POSIX
// order of precedence, read by name so that a language whose locale files are not installed
// still counts.
uint16_t SdlSystem::GetSystemDefaultLangID() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return LangIdFromLocale(value);
  }
  return LangIdFromLocale("");
}

namespace {

// The running program's folder, ending in '/'.
std::string ProgramFolder() {
  char* base = SDL_GetBasePath();
  std::string folder = base ? base : "";
  SDL_free(base);
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

SdlPlatform::SdlPlatform() : files_(FindGameFolders(ProgramFolder())) {
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  // The form catches the quit signals itself (SDL's handlers stay deaf in a message box).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The software renderer draws straight into the window's own framebuffer instead of
  // borrowing an OpenGL context to present it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER |
           SDL_INIT_AUDIO);
  TTF_Init();
  const std::string& data = folders().data;
  form_ = std::make_unique<SdlForm>(data);
  video_ = std::make_unique<SdlVideo>(*form_, data);
  joysticks_ = std::make_unique<SdlJoysticks>();
  keyboard_.Watch(*joysticks_);
  sound_ = std::make_unique<SdlSound>(true, data);
}

SdlPlatform::~SdlPlatform() {
  sound_.reset();
  joysticks_.reset();
  video_.reset();
  form_.reset();
  TTF_Quit();
  SDL_Quit();
}

Platform SdlPlatform::platform() {
  return {.display = *video_,
          .images = *video_,
          .canvas = *video_,
          .form = *form_,
          .keyboard = keyboard_,
          .joysticks = *joysticks_,
          .sound = *sound_,
          .system = system_,
          .files = files_};
}

}  // namespace tillo
