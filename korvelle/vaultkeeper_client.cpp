/*
 * Wraps each call to the file manager object so that it returns a plain value. With no object, or
 * when the call fails, the answer is 0, the empty string or kNoPosition, and Failed logs which
 * call failed with its code. ToggleMedia keeps the connected flag and changes it only on S_OK. On
 * the GUI thread, connecting runs on a worker while a local event loop keeps the window painting
 * and an InputBlocker holds back input.
 */
#include "korvelle/vaultkeeper_client.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <atomic>
#include <thread>

#include "korvelle/app_log.h"
#include "korvelle/input_blocker.h"
#include "platform/component.h"

namespace korvelle::app {

namespace {

// A failing call answers like a missing object; the line says which call and how.
bool Failed(HRESULT hr, const char* call) {
  // Success codes other than S_OK, such as S_FALSE, also count as success here and are not logged.
  if (SUCCEEDED(hr)) return false;
  qCWarning(lcKorvelle, "file manager: %s failed (0x%08X)", call, static_cast<unsigned>(hr));
  return true;
}

}  // namespace

void CVaultkeeperClient::CreateServer() {
  // The old object is dropped first and the new one is stored only after creation succeeds, so a
  // failed creation leaves no object.
  server_.Reset();
  ComPtr<IVaultkeeper> server;
  const HRESULT hr = CreateInstance(CLSID_Vaultkeeper, &server);
  if (Failed(hr, "creation")) return;
  server_ = server;
}

void CVaultkeeperClient::SetServer(ComPtr<IVaultkeeper> server) { server_ = std::move(server); }

void CVaultkeeperClient::ReleaseServer() { server_.Reset(); }

std::uint32_t CVaultkeeperClient::GetDayState(int year, int month) {
  if (!server_) return 0;
  std::uint32_t mask = 0;
  if (Failed(server_->GetDayState(year, month, &mask), "GetDayState")) return 0;
  return mask;
}

std::string CVaultkeeperClient::GetTimeState(int day) {
  if (!server_) return {};
  std::string state;
  if (Failed(server_->GetTimeState(day, &state), "GetTimeState")) return {};
  return state;
}

std::string CVaultkeeperClient::GetFileData(int hour, int minute, int second) {
  if (!server_) return {};
  std::string data;
  if (Failed(server_->GetFileData(hour, minute, second, &data), "GetFileData")) return {};
  return data;
}

std::int64_t CVaultkeeperClient::GetPositionAtTime(const std::string& path, std::int32_t time,
                                                  int channel) {
  if (!server_) return kNoPosition;
  std::int32_t high = -1, low = -2;
  if (Failed(server_->GetPositionAtTime(path, time, channel, &high, &low), "GetPositionAtTime"))
    return kNoPosition;
  return JoinPosition(high, low);
}

bool CVaultkeeperClient::ToggleMedia(int mediaIndex) {
  // With no object nothing can be connected, so the flag is cleared as well.
  if (!server_) {
    connected_ = false;
    return false;
  }
  if (connected_) {
    const HRESULT hr = server_->DisconnectMedia();
    // Only S_OK changes the flag. Any other success code leaves it as it was, and only a failing
    // code writes a log line.
    if (hr == S_OK) connected_ = false;
    Failed(hr, "DisconnectMedia");
  } else {
    const HRESULT hr = ConnectOffThread(mediaIndex);
    if (hr == S_OK) connected_ = true;
    Failed(hr, "ConnectMedia");
  }
  return connected_;
}

HRESULT CVaultkeeperClient::ConnectOffThread(int mediaIndex) {
  // The worker uses this local copy and never reads server_, which handlers running in the event
  // loop could reset.
  ComPtr<IVaultkeeper> server = server_;
  auto* app = QCoreApplication::instance();
  // With no application, or off the GUI thread, there is no window to keep alive, so the call
  // blocks right here.
  if (!app || QThread::currentThread() != app->thread()) return server->ConnectMedia(mediaIndex);

  // A cold medium is read for minutes: the window keeps painting and its timers running,
  // and takes no input, as behind a modal box.
  std::atomic<HRESULT> result{E_FAIL};
  QEventLoop loop;
  InputBlocker blocker;
  std::thread worker([&] {
    result = server->ConnectMedia(mediaIndex);
    // The quit is queued to the loop's thread. If the worker finishes before exec starts, the
    // queued quit waits in the queue and ends the loop as soon as it runs.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  // The join follows the loop, so `result` is read only after the worker has written it and
  // exited.
  worker.join();
  return result;
}

int CVaultkeeperClient::GetDvrType(int mediaIndex) {
  if (!server_) return 0;
  std::int32_t type = 0;
  if (Failed(server_->GetDvrType(mediaIndex, &type), "GetDvrType")) return 0;
  return type;
}

int CVaultkeeperClient::GetDefaultChannel() {
  if (!server_) return 0;
  std::int32_t channel = 0;
  if (Failed(server_->GetDefaultChannel(&channel), "GetDefaultChannel")) return 0;
  return channel;
}

int CVaultkeeperClient::GetRecordDate() {
  if (!server_) return 0;
  std::int32_t date = 0;
  if (Failed(server_->GetRecordDate(&date), "GetRecordDate")) return 0;
  return date;
}

}  // namespace korvelle::app
