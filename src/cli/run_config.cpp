#include "cli/run_config.h"

#include <algorithm>
#include <thread>

std::array<int32_t, 4> rowOffsets{};
int32_t frameWidth = 0;
int32_t frameHeight = 0;
std::vector<std::string> sheetFiles;
std::vector<std::unique_ptr<olc::Sprite>> sheets;
unsigned jobCount = std::max(std::thread::hardware_concurrency(), 1u);
std::string outputDir;
bool dryRun = false;
bool noWindow = false;
bool preview = false;
bool quiet = false;
bool copyAlpha = false;
bool keepTail = false;
bool anySheetFailed = false;

bool SheetLoaded(size_t i) { return sheets[i]->width > 0 && sheets[i]->height > 0; }
