// The stand-in attribution and analytics services: each report is one JSON line appended to
// events.jsonl in the data folder, so every report can be read back.
//
//   {"service":"analytics","name":"ad_impression","parameters":{"ad_platform":"AppLovin",...},
//    "time":"2026-12-30T03:10:00.000Z"}
//
// Parameters keep the order they were reported in. The time is the engine's clock (the
// simulated one headless, so a seeded run writes the same lines). A file that cannot be opened
// or written is logged once and the reports are dropped; the game never stops for it.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/json.h"
#include "services/ad_network.h"

namespace zumbly {

class EventLog : public AttributionService, public AnalyticsService {
 public:
  // `path` empty: nothing is written (the reports are only logged).
  explicit EventLog(std::filesystem::path path);
  const std::filesystem::path& Path() const { return path_; }

  void TrackAdRevenue(const AdRevenueRecord& record) override;
  void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) override;

  int LinesWritten() const { return written_; }

 private:
  void Append(const char* service, const std::string& name, engine::Json parameters);
  bool Open();

  std::filesystem::path path_;
  std::ofstream out_;
  bool opened_ = false;
  bool failed_ = false;  // said so once; tried again on the next report
  int written_ = 0;
};

// "events.jsonl" in the data folder; empty while preferences stay in memory.
std::filesystem::path EventLogPath();

// Reads an events file back, one object per line. A line that is not a JSON object is logged
// (with its number) and skipped; a missing file reads as no events.
std::vector<engine::Json> ReadEventLog(const std::filesystem::path& path);

}  // namespace zumbly
