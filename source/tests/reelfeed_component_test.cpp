// Reelfeed through the component layer only, as the viewer reaches it: created by class id
// from its own library, never linked.
#include <gtest/gtest.h>

#include "platform/component.h"
#include "platform/registry.h"
#include "source/tests/reelfeed_test_support.h"

namespace korvelle {
namespace {

TEST(ReelfeedComponent, CreatedByClassIdPlaysAChannelThroughTheDecoder) {
  testing::InitGstForTests();
  ComPtr<IMediaElement> media;
  ASSERT_EQ(CreateInstance(CLSID_Reelfeed, &media), S_OK);
  testing::Reelfeed source = testing::FromObject(media);
  ASSERT_TRUE(source.control);
  ASSERT_TRUE(source.file);
  GstElement* element = source.Element();
  EXPECT_STREQ(GST_OBJECT_NAME(gst_element_get_factory(element)), "reelfeed");
  EXPECT_STREQ(gst_element_factory_get_metadata(gst_element_get_factory(element),
                                                GST_ELEMENT_METADATA_LONGNAME),
               "Reelfeed");

  const testing::Medium m = testing::Generate(mediagen::TinyMedium(mediagen::Layout::Short), "tiny");
  auto vault = testing::FakeVaultkeeper::Create();
  testing::ScriptChannel(vault.Get(), m, 1);
  EXPECT_EQ(source.control->SetVaultkeeperObject(vault.Get()), S_OK);
  testing::SourcePipeline pipeline(element, {.decode = true});
  WriteField(testing::Block().ShownDay, 1);
  pipeline.Setup(source.file.Get(), source.control.Get(), m.path,
                 static_cast<std::int32_t>(m.File().startTime), 1, m.DvrType(), 1);
  EXPECT_EQ(pipeline.PlayThrough(), 1);

  const auto frames = testing::ChannelFrames(m.File(), 1);
  const auto decoded = pipeline.Decoded();
  ASSERT_GE(decoded.size() + 1, frames.size());
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    EXPECT_EQ(decoded[i], (mediagen::FrameIdentity{1, frames[i]->recordTime,
                                                    frames[i]->frameNumber}));
  }
  EXPECT_EQ(ReadField(testing::Block().CurrentTime), -1);
  EXPECT_EQ(pipeline.Events().back(), (testing::GraphEvent{EC_COMPLETE, 1, 0}));
  // The file manager was asked on the source's own threads.
  EXPECT_GT(vault->CallCount(testing::VaultCall::GetPositionAtTime), 0);
}

// The whole chain of the source's side: our own file manager, created by class id, connected
// to a generated medium and asked for a time's file data like the player does; the source
// plays the channel's file from that time through the decoder.
TEST(ReelfeedComponent, PlaysThroughTheRealFileManager) {
  testing::InitGstForTests();
  for (const mediagen::Layout layout : {mediagen::Layout::Long, mediagen::Layout::Short}) {
    SCOPED_TRACE(layout == mediagen::Layout::Long ? "long" : "short");
    const std::string folder =
        testing::TempDir() + (layout == mediagen::Layout::Long ? "/hdd-long" : "/hdd-short");
    mediagen::Manifest manifest;
    std::string error;
    ASSERT_TRUE(mediagen::GenerateMedium(mediagen::TinyMedium(layout), folder, &manifest, &error))
        << error;
    // Medium 0 ("External HDD") is this folder.
    Registry::SetString(Hive::CurrentUser, "Software\\Velmora\\Vaultkeeper", "ExternalHdd",
                        folder);
    ComPtr<IVaultkeeper> vault;
    const HRESULT created = CreateInstance(CLSID_Vaultkeeper, &vault);
    if (created == REGDB_E_CLASSNOTREG) GTEST_SKIP() << "the file manager is not built";
    ASSERT_EQ(created, S_OK);
    ASSERT_EQ(vault->ConnectMedia(0), S_OK);
    std::int32_t dvrType = 0;
    vault->GetDvrType(0, &dvrType);
    EXPECT_EQ(dvrType, manifest.dvrType);
    std::uint32_t days = 0;
    vault->GetDayState(2024, 3, &days);
    EXPECT_EQ(days & 1u, 1u);
    std::string timeState, fileData;
    vault->GetTimeState(1, &timeState);
    vault->GetFileData(10, 0, 0, &fileData);
    // Records of channel, path and time, each field closed by 0x1E.
    std::vector<std::string> fields;
    std::string cur;
    for (const char c : fileData) {
      if (c == '\x1E') {
        fields.push_back(cur);
        cur.clear();
      } else {
        cur += c;
      }
    }
    std::string path;
    std::int32_t time = -1;
    for (std::size_t i = 0; i + 2 < fields.size(); i += 3) {
      if (fields[i] == "1") {
        path = fields[i + 1];
        time = std::stoi(fields[i + 2]);
      }
    }
    ASSERT_FALSE(path.empty()) << fileData;
    EXPECT_EQ(time, manifest.files[0].startTime);

    ComPtr<IMediaElement> media;
    ASSERT_EQ(CreateInstance(CLSID_Reelfeed, &media), S_OK);
    testing::Reelfeed source = testing::FromObject(media);
    // The viewer hands the file manager on as a plain IUnknown.
    source.control->SetVaultkeeperObject(vault.Get());
    testing::SourcePipeline pipeline(source.Element(), {.decode = true, .audio = true});
    WriteField(testing::Block().ShownDay, 1);
    pipeline.Setup(source.file.Get(), source.control.Get(), path, time, 1, dvrType, 1, 2);
    EXPECT_EQ(pipeline.PlayThrough(), 1);

    const auto frames = testing::ChannelFrames(manifest.files[0], 1);
    const auto decoded = pipeline.Decoded();
    ASSERT_GE(decoded.size() + 1, frames.size());
    for (std::size_t i = 0; i < decoded.size(); ++i) {
      EXPECT_EQ(decoded[i], (mediagen::FrameIdentity{1, frames[i]->recordTime,
                                                      frames[i]->frameNumber}));
    }
    EXPECT_EQ(ReadField(testing::Block().CurrentTime), -1);
    EXPECT_EQ(pipeline.Events().back(), (testing::GraphEvent{EC_COMPLETE, 1, 0}));
    pipeline.Stop();
    EXPECT_EQ(vault->DisconnectMedia(), S_OK);
  }
}

}  // namespace
}  // namespace korvelle
