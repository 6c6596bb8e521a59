#include "cli/run_config.h"

#include <algorithm>
#include <thread>

std::array<int32_t, 4> rowOffsets{};
std::string outputOrder = "NESW";
int32_t frameWidth = 0;
int32_t frameHeight = 0;
std::vector<std::string> sheetFiles;
std::vector<bool> sheetFound;
std::vector<std::string> outputFiles;
std::vector<std::unique_ptr<olc::Sprite>> sheets;
unsigned jobCount = std::max(std::thread::hardware_concurrency(), 1u);
std::string outputDir;
bool recursive = false;
bool dryRun = false;
bool noWindow = false;
bool preview = false;
bool quiet = false;
bool copyAlpha = false;
bool keepTail = false;
bool compactOutput = false;
uint64_t memoryBudget = 0;
bool anySheetFailed = false;
int stopSignal = 0;
