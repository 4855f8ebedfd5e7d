#pragma once
// CVaultkeeperClient: the main program's hold on the file manager. It owns the one reference
// to the object, keeps the connected flag and turns every answer into a plain value: with no
// object, or when a call fails, the answer is 0 or the empty string (a failure also writes a
// diagnostic line). Connecting runs on a worker thread while the GUI thread keeps painting.
#include <cstdint>
#include <string>

#include "common/ivaultkeeper.h"

namespace korvelle::app {

class CVaultkeeperClient {
 public:
  CVaultkeeperClient() = default;
  CVaultkeeperClient(const CVaultkeeperClient&) = delete;
  CVaultkeeperClient& operator=(const CVaultkeeperClient&) = delete;

  // Creates the file manager by its class id; a failure leaves no object.
  void CreateServer();
  // Takes the given object (null: none), in place of creating one.
  void SetServer(ComPtr<IVaultkeeper> server);
  // Drops the object (the controller's teardown).
  void ReleaseServer();

  std::uint32_t GetDayState(int year, int month);
  std::string GetTimeState(int day);
  std::string GetFileData(int hour, int minute, int second);
  // The channel's key frame at or before `time` in the file; kNoPosition when none.
  std::int64_t GetPositionAtTime(const std::string& path, std::int32_t time, int channel);
  // Disconnects when connected, else connects the medium; answers the connected flag after
  // the call, which moves only on S_OK.
  bool ToggleMedia(int mediaIndex);
  int GetDvrType(int mediaIndex);
  int GetDefaultChannel();
  int GetRecordDate();
  // The object with a reference of the caller's own, or null.
  ComPtr<IVaultkeeper> GetServer() const { return server_; }

  bool Connected() const { return connected_; }

 private:
  // ConnectMedia on a worker thread; the GUI thread waits in a local event loop.
  HRESULT ConnectOffThread(int mediaIndex);

  ComPtr<IVaultkeeper> server_;
  bool connected_ = false;
};

}  // namespace korvelle::app
