#pragma once
// The statistics upload "/user_stat.jsp": a POST whose body is one frame ("@", the length of
// the record text as a big-endian 32-bit number, then its gzip stream). A frame that unwraps to
// exactly its announced length is answered 200 "ok"; anything else 400. What was uploaded stays
// in the service's request log, where tests read it back with statRecordLines(). Server errors
// and slow answers are the service's own faults on this path ({"path": "/user_stat.jsp",
// "status": 500} or "delay_ms").
#include <optional>
#include <string>
#include <vector>

namespace lirvo::service {

class Service;

inline constexpr const char* kStatUploadPath = "/user_stat.jsp";
// The largest record text taken (the client keeps at most about 1 MiB).
inline constexpr size_t kMaxStatText = 4 * 1024 * 1024;

void installStatUpload(Service& service);
// The record lines (each with its CR LF) of an upload body; nullopt when it is no valid frame.
std::optional<std::vector<std::string>> statRecordLines(const std::string& body);

}  // namespace lirvo::service
