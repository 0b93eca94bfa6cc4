#include "host/speaker.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/clock.h"
#include "host/exit.h"
#include "host/process_signals.h"
#include "host/queued_output.h"

extern char** environ;

namespace host {
namespace {

constexpr int kSampleRate = 44100;
constexpr int16_t kAmplitude = 8192;
// The PC speaker's timer cannot sound this low; the music Part calls it silence.
constexpr double kLowestAudibleHz = 18.0;

double Sane(double seconds) {
  return (seconds > 0 && std::isfinite(seconds)) ? std::min(seconds, 3600.0) : 0;
}

// Every speaker waits as long as the sound lasts. The deadlines run on from
// one note to the next, so that a tune keeps its tempo however long the
// work between the notes takes.
class TimedSpeaker : public Speaker {
 public:
  void Tone(double hz, double seconds) override {
    FlushQueuedOutput();  // the caller hears the tune as the sysop does
    seconds = Sane(seconds);
    if (seconds == 0) return;
    Sound(hz > kLowestAudibleHz && std::isfinite(hz) ? hz : 0, seconds);
    Wait(seconds);
  }
  void Rest(double seconds) override {
    FlushQueuedOutput();
    seconds = Sane(seconds);
    if (seconds == 0) return;
    Sound(0, seconds);
    Wait(seconds);
  }

 protected:
  // The sound itself, handed on without waiting; hz 0 is silence.
  virtual void Sound(double, double) {}

 private:
  void Wait(double seconds) {
    double now = RealMonotonic();
    deadline_ = std::max(deadline_, now) + seconds;
    SleepUntilRealMonotonic(deadline_);
  }
  double deadline_ = 0;
};

// Square-wave samples for a stretch of sound, as the PC speaker makes it.
class SquareWave {
 public:
  // The samples of the next `seconds`, counted on the running total so that
  // rounding never adds up over a tune.
  void Next(double hz, double seconds, std::vector<int16_t>& out) {
    uint64_t start = total_;
    elapsed_ += seconds;
    total_ = static_cast<uint64_t>(std::llround(elapsed_ * kSampleRate));
    out.resize(static_cast<size_t>(total_ - start));
    for (size_t i = 0; i < out.size(); ++i) {
      if (hz <= 0) {
        out[i] = 0;
      } else {
        auto half =
            static_cast<uint64_t>(std::floor(2.0 * hz * static_cast<double>(i) / kSampleRate));
        out[i] = (half % 2 == 0) ? kAmplitude : static_cast<int16_t>(-kAmplitude);
      }
    }
  }

 private:
  double elapsed_ = 0;
  uint64_t total_ = 0;
};

void PutLe32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutLe16(uint8_t* at, uint16_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}

bool WriteAt(int fd, const void* data, size_t size, off_t offset) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    ssize_t n = pwrite(fd, bytes, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

// A mono 16-bit PCM .wav file of what was played. The header's sizes are
// right after every call, so the file is whole however the program ends.
class WavSpeaker : public TimedSpeaker {
 public:
  static constexpr uint32_t kHeaderBytes = 44;
  static constexpr uint32_t kMaxData = 0xFFFFFFFFu - kHeaderBytes;

  explicit WavSpeaker(int fd) : fd_(fd) { WriteHeader(); }
  ~WavSpeaker() override { close(fd_); }

 protected:
  void Sound(double hz, double seconds) override {
    if (broken_) return;
    wave_.Next(hz, seconds, samples_);
    uint64_t room = (kMaxData - dataBytes_) / 2;
    size_t count = static_cast<size_t>(std::min<uint64_t>(samples_.size(), room));
    bytes_.resize(count * 2);
    for (size_t i = 0; i < count; ++i) PutLe16(&bytes_[i * 2], static_cast<uint16_t>(samples_[i]));
    if (!WriteAt(fd_, bytes_.data(), bytes_.size(),
                 static_cast<off_t>(kHeaderBytes + dataBytes_))) {
      broken_ = true;
      return;
    }
    dataBytes_ += static_cast<uint32_t>(bytes_.size());
    WriteHeader();
  }

 private:
  void WriteHeader() {
    uint8_t h[kHeaderBytes];
    std::memcpy(h, "RIFF", 4);
    PutLe32(h + 4, 36 + dataBytes_);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    PutLe32(h + 16, 16);  // fmt chunk size
    PutLe16(h + 20, 1);   // PCM
    PutLe16(h + 22, 1);   // mono
    PutLe32(h + 24, kSampleRate);
    PutLe32(h + 28, kSampleRate * 2);  // bytes per second
    PutLe16(h + 32, 2);                // bytes per frame
    PutLe16(h + 34, 16);               // bits per sample
    std::memcpy(h + 36, "data", 4);
    PutLe32(h + 40, dataBytes_);
    if (!WriteAt(fd_, h, sizeof h, 0)) broken_ = true;
  }

  int fd_;
  uint32_t dataBytes_ = 0;
  bool broken_ = false;
  SquareWave wave_;
  std::vector<int16_t> samples_;
  std::vector<uint8_t> bytes_;
};

// The machine's sound output through 'aplay', started at the first tone
// and fed raw samples through a pipe. When the player cannot keep up,
// samples are dropped rather than holding the door up.
class PlayerSpeaker : public TimedSpeaker {
 public:
  explicit PlayerSpeaker(std::string player) : player_(std::move(player)) {}
  ~PlayerSpeaker() override {
    if (pipe_ >= 0) close(pipe_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }

 protected:
  void Sound(double hz, double seconds) override {
    if (failed_ || (pipe_ < 0 && !Start())) return;
    wave_.Next(hz, seconds, samples_);
    bytes_.resize(samples_.size() * 2);
    for (size_t i = 0; i < samples_.size(); ++i)
      PutLe16(&bytes_[i * 2], static_cast<uint16_t>(samples_[i]));
    ssize_t n = write(pipe_, bytes_.data(), bytes_.size() & ~size_t{1});
    if (n < 0 && errno != EAGAIN && errno != EINTR) failed_ = true;  // the player is gone: silence
  }

 private:
  bool Start() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return Fail();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGHUP);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    std::string rate = std::to_string(kSampleRate);
    const char* argv[] = {player_.c_str(), "-q", "-t",   "raw", "-f", "S16_LE", "-c", "1", "-r",
                          rate.c_str(),    "-",  nullptr};
    int rc = posix_spawn(&pid_, player_.c_str(), &actions, &attr, const_cast<char* const*>(argv),
                         environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(fds[0]);
    if (rc != 0) {
      close(fds[1]);
      pid_ = -1;
      return Fail();
    }
    pipe_ = fds[1];
    fcntl(pipe_, F_SETFL, fcntl(pipe_, F_GETFL) | O_NONBLOCK);
    return true;
  }
  bool Fail() {
    failed_ = true;
    return false;
  }

  std::string player_;
  pid_t pid_ = -1;
  int pipe_ = -1;
  bool failed_ = false;
  SquareWave wave_;
  std::vector<int16_t> samples_;
  std::vector<uint8_t> bytes_;
};

// OSS's /dev/dsp at its default format: unsigned 8-bit mono at 8000 Hz.
class DspSpeaker : public TimedSpeaker {
 public:
  explicit DspSpeaker(int fd) : fd_(fd) {}
  ~DspSpeaker() override { close(fd_); }

 protected:
  void Sound(double hz, double seconds) override {
    auto count = static_cast<size_t>(seconds * 8000);
    bytes_.resize(count);
    for (size_t i = 0; i < count; ++i) {
      bool high =
          hz > 0 &&
          static_cast<uint64_t>(std::floor(2.0 * hz * static_cast<double>(i) / 8000)) % 2 == 0;
      bytes_[i] = hz <= 0 ? 128 : high ? 160 : 96;
    }
    [[maybe_unused]] ssize_t n = write(fd_, bytes_.data(), bytes_.size());
  }

 private:
  int fd_;
  std::vector<uint8_t> bytes_;
};

std::string FindInPath(const char* name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t colon = dirs.find(':', start);
    std::string dir =
        dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (!dir.empty() &&
        dir[0] == '/') {  // a relative PATH entry would depend on the door's directory
      std::string candidate = dir + "/" + name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return {};
}

bool EndsWithWav(const std::string& value) {
  if (value.size() < 4) return false;
  std::string tail = value.substr(value.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".wav";
}

std::unique_ptr<Speaker> MachineSpeaker() {
  struct stat st {};
  if (stat("/dev/snd", &st) == 0) {
    std::string player = FindInPath("aplay");
    if (!player.empty()) return std::make_unique<PlayerSpeaker>(player);
  }
  int dsp = open("/dev/dsp", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (dsp >= 0) return std::make_unique<DspSpeaker>(dsp);
  return std::make_unique<TimedSpeaker>();
}

}  // namespace

std::unique_ptr<Speaker> OpenSpeaker() {
  InstallProcessSignals();  // a player that dies must not take the door with it
  const char* env = std::getenv("DORVIK_SPEAKER");
  std::string value = env ? env : "";
  if (value.empty() || value == "auto") return MachineSpeaker();
  if (value == "off") return std::make_unique<TimedSpeaker>();
  if (EndsWithWav(value)) {
    int fd = open(value.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) return std::make_unique<WavSpeaker>(fd);
    WriteConsoleLine("DORVIK_SPEAKER: cannot write " + value + ": " + std::strerror(errno));
    return std::make_unique<TimedSpeaker>();
  }
  WriteConsoleLine("DORVIK_SPEAKER: \"" + value +
                   "\" is not auto, off or a .wav file; speaker off");
  return std::make_unique<TimedSpeaker>();
}

}  // namespace host
