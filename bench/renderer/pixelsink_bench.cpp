// Per-frame cost of the renderer's bilinear stretch alone against Qt's smooth drawImage of the
// same sizes, and of the renderer's composition and paint (720 x 576 into an 800 x 584
// target, icon and caption included) against a bare QPainter::drawImage of the same scale,
// in the same run. Prints the times and their ratios.
//   pixelsink_bench [frames]
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <gst/gst.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/playback_time_block.h"
#include "platform/media_element.h"
#include "common/ivideo_window.h"
#include "renderer/bilinear_stretch.h"
#include "renderer/pixelsink_element.h"
#include "renderer/pixelsink_video_widget.h"
#include "renderer/pixelsink_renderer.h"
#include "renderer/pixelsink_window.h"
#include "renderer/surface_presenter.h"

namespace {

using Clock = std::chrono::steady_clock;

QImage TestFrame(int n) {
  QImage frame(720, 576, QImage::Format_RGB32);
  for (int y = 0; y < frame.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
    for (int x = 0; x < frame.width(); ++x) line[x] = qRgb((x + n) & 255, y & 255, (x ^ y) & 255);
  }
  return frame;
}

template <class Fn>
double MicrosPerFrame(int frames, Fn&& fn) {
  fn(0);  // warm up
  const auto start = Clock::now();
  for (int i = 0; i < frames; ++i) fn(i);
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / frames;
}

double CpuSeconds();

// Wall and CPU time (all threads: Qt spreads a large smooth draw over its pool) per frame.
struct Cost {
  double wall, cpu;
};
template <class Fn>
Cost CostPerFrame(int frames, Fn&& fn) {
  const double start = CpuSeconds();
  const double wall = MicrosPerFrame(frames, fn);
  return {wall, (CpuSeconds() - start) * 1e6 / (frames + 1)};
}

// CBilinearStretch::Kernel's names.
const char* const kLevelNames[] = {"", "(AVX-512)", "(AVX2)", "(SSSE3)", "(plain)"};

// The stretch alone, 720 x 576 into a big and a small cell: ours against Qt's smooth
// drawImage in one draw and in the 32-row clipped strips the paint used before.
void StretchAlone(int frames, const QImage (&inputs)[2]) {
  const QRect source(0, 0, 720, 576);
  std::printf("stretch alone, 720 x 576 into (us/frame, wall / CPU):\n");
  for (const QSize size : {QSize(800, 584), QSize(400, 295)}) {
    const QRect target(QPoint(0, 0), size);
    QImage out(size, QImage::Format_RGB32);
    auto costOf = [&](korvelle::CBilinearStretch& stretch) {
      return CostPerFrame(frames, [&](int i) {
        const QImage& in = inputs[i & 1];
        stretch.Stretch(reinterpret_cast<const std::uint32_t*>(in.constBits()), in.bytesPerLine(),
                        720, 576, size.width(), size.height(), target,
                        reinterpret_cast<std::uint32_t*>(out.bits()), out.bytesPerLine());
      });
    };
    korvelle::CBilinearStretch stretch;
    const Cost ours = costOf(stretch);
    korvelle::CBilinearStretch plain(korvelle::CBilinearStretch::Kernel::Plain);
    const Cost ourPlain = costOf(plain);
    const Cost qtOne = CostPerFrame(frames, [&](int i) {
      QPainter p(&out);
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(target, inputs[i & 1], source);
    });
    const Cost qtStrips = CostPerFrame(frames, [&](int i) {
      QPainter p(&out);
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      for (int y = 0; y < size.height(); y += 32) {
        p.setClipRect(QRect(0, y, size.width(), 32));
        p.drawImage(target, inputs[i & 1], source);
      }
    });
    std::printf("  %d x %d: ours %s %.1f / %.1f, plain C++ %.1f / %.1f, Qt one draw %.1f / %.1f, "
                "Qt 32-row strips %.1f / %.1f; CPU ratio Qt strips / ours %.2f\n",
                size.width(), size.height(), kLevelNames[static_cast<int>(stretch.Used())],
                ours.wall, ours.cpu, ourPlain.wall, ourPlain.cpu, qtOne.wall, qtOne.cpu,
                qtStrips.wall, qtStrips.cpu, qtStrips.cpu / ours.cpu);
  }
}

// Counts the paints of the viewer's window.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};
PaintCounter g_paints;

// The calling thread's CPU time: the GUI thread's paints, apart from the streaming threads.
double ThreadCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
double g_guiSeconds = 0;  // of the last pipeline run

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs a pipeline to its end while serving the GUI; false on an error. A pixelsink named
// "view" gets its window shown at 800 x 584, as the viewer's largest cell has it.
bool RunPipeline(const std::string& description) {
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
  if (!pipeline || error) {
    std::printf("cannot build: %s\n", error ? error->message : description.c_str());
    if (error) g_error_free(error);
    return false;
  }
  if (GstElement* view = gst_bin_get_by_name(GST_BIN(pipeline), "view")) {
    if (auto* renderer = korvelle::PixelsinkRendererOf(view)) {
      renderer->Window().put_Visible(OATRUE);
      renderer->Window().SetWindowPosition(0, 0, 800, 584);
      renderer->Window().Widget()->installEventFilter(&g_paints);
    }
    gst_object_unref(view);
  }
  // The GUI thread sleeps in Qt's event loop until the end comes (no polling, whose wake-ups
  // would weigh on both sides of the ratio): the bus's sync handler quits the loop.
  struct End {
    QEventLoop loop;
    std::atomic<int> result{0};  // 1 end of stream, 2 error
  } end;
  GstBus* bus = gst_element_get_bus(pipeline);
  gst_bus_set_sync_handler(
      bus,
      [](GstBus*, GstMessage* m, gpointer data) {
        auto* e = static_cast<End*>(data);
        const GstMessageType type = GST_MESSAGE_TYPE(m);
        if ((type == GST_MESSAGE_EOS || type == GST_MESSAGE_ERROR) && e->result == 0) {
          e->result = type == GST_MESSAGE_EOS ? 1 : 2;
          QMetaObject::invokeMethod(&e->loop, "quit", Qt::QueuedConnection);
        }
        gst_message_unref(m);
        return GST_BUS_DROP;
      },
      &end, nullptr);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  const double guiStart = ThreadCpuSeconds();
  end.loop.exec();
  g_guiSeconds = ThreadCpuSeconds() - guiStart;
  const bool ok = end.result == 1;
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
  gst_object_unref(bus);
  gst_object_unref(pipeline);
  return ok;
}

// CPU share of playing a 30 fps 720 x 576 MPEG-4 stream in real time: decode with one
// thread, convert, render. The stream is encoded first, outside the measurement, into AVI:
// in Matroska this encoder's frames came back with one time stamp, and sync=true did not pace.
void PlaybackShare() {
  korvelle::EnsureGstInitialised();
  if (!korvelle::RegisterPixelsink()) return;
  const std::string file = std::string(g_get_tmp_dir()) + "/pixelsink_bench.avi";
  if (!RunPipeline("videotestsrc num-buffers=150 pattern=ball ! "
                   "video/x-raw,width=720,height=576,framerate=30/1 ! avenc_mpeg4 bitrate=2000000 ! "
                   "avimux ! filesink location=" + file)) {
    std::printf("playback share: skipped (no MPEG-4 encoder)\n");
    return;
  }
  // Played as fast as it goes: the CPU time per second of stream, free of the pacing's idle
  // time (the window then paints only some of the frames). Against the same decode and
  // conversion into a fakesink, and against decoding alone.
  const std::string head = "filesrc location=" + file +
                           " ! avidemux ! avdec_mpeg4 max-threads=1 ! ";
  int paints = 0;
  double gui = 0, wall = 0;
  auto cpuOf = [&](const std::string& tail) {
    g_paints.paints = 0;
    const double start = CpuSeconds();
    QElapsedTimer timer;
    timer.start();
    const bool ok = RunPipeline(head + tail);
    wall = timer.elapsed() / 1000.0;
    paints = g_paints.paints;
    gui = g_guiSeconds;
    return ok ? CpuSeconds() - start : -1.0;
  };
  const double decode = cpuOf("fakesink sync=false");
  const double converted = cpuOf("videoconvert ! video/x-raw,format=BGRx ! fakesink sync=false");
  const double viewer = cpuOf("videoconvert ! video/x-raw,format=BGRx ! pixelsink name=view sync=false");
  const int paintsFast = paints;
  const double wallFast = wall;
  // In real time too: every frame is then painted, as a user watching sees it.
  const double convertedLive =
      cpuOf("videoconvert ! video/x-raw,format=BGRx ! fakesink sync=true");
  const double viewerLive =
      cpuOf("videoconvert ! video/x-raw,format=BGRx ! pixelsink name=view sync=true");
  const int paintsLive = paints;
  const double guiLive = gui;
  std::remove(file.c_str());
  if (decode <= 0 || converted <= 0 || viewer <= 0) return;
  const double seconds = 150 / 30.0;
  std::printf("playback 720 x 576 at 30 fps into 800 x 584, CPU per %.1f s of stream:\n", seconds);
  std::printf("  decode alone:                 %.3f s\n", decode);
  std::printf("  decode + convert to BGRx:     %.3f s\n", converted);
  std::printf("  viewer (decode + renderer):   %.3f s = %.1f %% of one core, %d of 150 frames "
              "painted\n", viewer, 100.0 * viewer / seconds, paintsFast);
  // Without a clock nothing may hold a frame: far less wall time than the stream's length.
  std::printf("  viewer's wall time unpaced:   %.3f s\n", wallFast);
  std::printf("  ratio viewer / decode+convert: %.2f (against decode alone %.2f)\n",
              viewer / converted, viewer / decode);
  if (convertedLive > 0 && viewerLive > 0) {
    std::printf("  in real time (sync=true): decode + convert %.3f s, viewer %.3f s (%d frames "
                "painted), ratio %.2f\n", convertedLive, viewerLive, paintsLive,
                viewerLive / convertedLive);
    if (paintsLive > 0) {
      std::printf("  GUI thread in real time: %.0f us of CPU a painted frame\n",
                  1e6 * guiLive / paintsLive);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const int frames = argc > 1 ? std::atoi(argv[1]) : 300;
  korvelle::PlaybackTimeBlock* block = korvelle::OpenPlaybackTimeBlock();
  if (block) {
    korvelle::WriteField(block->ShowFrames, 1);
    korvelle::WriteField(block->CurrentTime, 1016182732);
  }
  const QImage inputs[2] = {TestFrame(0), TestFrame(64)};
  const QRect source(0, 0, 720, 576), target(0, 0, 800, 584);
  StretchAlone(frames, inputs);

  // Reference: one smooth drawImage of the same scale into a window-sized image.
  QImage window(800, 584, QImage::Format_RGB32);
  const double bare = MicrosPerFrame(frames, [&](int i) {
    QPainter p(&window);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, inputs[i & 1], source);
  });

  // The renderer: copy, stretch, icon, caption, present, then the window's paint.
  QWidget host;
  korvelle::CSurfacePresenter presenter;
  presenter.Init(&host);
  const korvelle::RECT src{0, 0, 720, 576}, dst{0, 0, 800, 584};
  presenter.SetSourceRect(&src);
  presenter.SetTargetRect(&dst);
  presenter.SetChannel(3);
  presenter.SetSpeakerState(2);
  QImage screen(800, 584, QImage::Format_RGB32);
  const double renderer = MicrosPerFrame(frames, [&](int i) {
    presenter.DrawFrame(&inputs[i & 1]);
    presenter.Present();
    QPainter p(&screen);
    presenter.Paint(p, QRect(0, 0, 800, 584));
  });

  std::printf("frames: %d (720 x 576 into 800 x 584)\n", frames);
  std::printf("bare drawImage:        %8.1f us/frame\n", bare);
  std::printf("compose + paint:       %8.1f us/frame\n", renderer);
  std::printf("ratio (renderer/bare): %8.2f\n", renderer / bare);
  std::printf("share of a 30 fps frame period: %.1f %%\n", renderer / 333.33);
  PlaybackShare();
  return 0;
}
