// Reelfeed through the component layer only, as the viewer reaches it: created by class id
// from its own library, never linked.
#include <gtest/gtest.h>

#include "platform/component.h"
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

}  // namespace
}  // namespace korvelle
