/*
 * A platform whose calls do nothing, except that its event loop blocks.
 */
#include "olc/platform.h"

namespace olc {
namespace {

class HeadlessPlatform final : public Platform {
 public:
  bool CreateWindow(const std::string&, vi2d) override { return true; }
  // Sleeps while the flag is true; whoever clears it must also notify, or this may not wake.
  void RunEventLoop(std::atomic<bool>& running, ScreenHandoff&, KeyEvents&) override { running.wait(true); }
  void DestroyWindow() override {}
  bool HasWindow() const override { return false; }
  void CutOff() override {}
};

}  // namespace

std::unique_ptr<Platform> MakeHeadlessPlatform() { return std::make_unique<HeadlessPlatform>(); }

}  // namespace olc
