// The property handler through VantrelCodec.dll's own exports: the size,
// dimensions and bit depth of each form type, read from the header alone,
// and every write refused.
#include <gtest/gtest.h>

#include <propsys.h>

#include <string>

#include "com/Guids.h"
#include "testkit/TestPictures.h"
#include "tests/windows/codec/CodecCalls.h"
#include "tests/windows/support/Pictures.h"

namespace vantrel::test {
namespace {

// One format ID shared by the four keys below, which differ only in their property ID.
constexpr GUID kImage = {0x6444048F, 0x4C8B, 0x11D1, {0x8B, 0x70, 0x08, 0x00, 0x36, 0xB1, 0x1A, 0x03}};
constexpr PROPERTYKEY kHorizontalSize = {kImage, 3};
constexpr PROPERTYKEY kVerticalSize = {kImage, 4};
constexpr PROPERTYKEY kBitDepth = {kImage, 7};
constexpr PROPERTYKEY kDimensions = {kImage, 13};

IPropertyStore* newStore() {
    IPropertyStore* store = nullptr;
    EXPECT_EQ(createCodecObject(propertyHandlerClsid, iidPropertyStore, reinterpret_cast<void**>(&store)), S_OK);
    return store;
}

// Opens the store through IInitializeWithStream, then releases the stream and the initializer at
// once. The store must therefore keep whatever it took from the stream.
HRESULT initialize(IPropertyStore* store, const Bytes& bytes) {
    IInitializeWithStream* initializer = nullptr;
    EXPECT_EQ(store->QueryInterface(iidInitializeWithStream, reinterpret_cast<void**>(&initializer)), S_OK);
    IStream* stream = memoryStream(bytes);
    const HRESULT status = initializer->Initialize(stream, STGM_READ);
    stream->Release();
    initializer->Release();
    return status;
}

// "W x H / depth", or what the value holds instead.
std::string values(IPropertyStore* store) {
    // A key holding a UI4 shows its number and any other key shows its variant type. An empty
    // store therefore reads "type 0" three times and adds no dimensions string.
    std::string text;
    for (const PROPERTYKEY& key : {kHorizontalSize, kVerticalSize, kBitDepth}) {
        PROPVARIANT value;
        store->GetValue(key, &value);
        text += value.vt == VT_UI4 ? std::to_string(value.ulVal) + " " : "type " + std::to_string(value.vt) + " ";
    }
    PROPVARIANT value;
    store->GetValue(kDimensions, &value);
    if (value.vt == VT_LPWSTR) text += "\"" + std::string(value.pwszVal, value.pwszVal + wcslen(value.pwszVal)) + "\"";
    PropVariantClear(&value);
    return text;
}

TEST(CodecProperties, EachFormTypeGivesItsSizeAndBitDepth) {
    struct Case {
        Recipe recipe;
        std::string expected;
    };
    // The cases are 640 x 3 with 5 planes, a PBM with 8 planes and 256 palette entries, and an
    // ACBM with 24 planes. Each time the depth is the plane count, and each store holds four
    // properties.
    Recipe ilbm;
    ilbm.width = 640;
    ilbm.height = 3;
    ilbm.planes = 5;
    Recipe pbm;
    pbm.formType = "PBM ";
    pbm.planes = 8;
    pbm.paletteEntries = 256;
    Recipe acbm;
    acbm.formType = "ACBM";
    acbm.planes = 24;
    acbm.paletteEntries = -1;
    acbm.masking = 1;  // the mask plane is no colour plane
    for (const Case& c : {Case{ilbm, "640 3 5 \"640 x 3\""}, Case{pbm, "19 7 8 \"19 x 7\""},
                          Case{acbm, "19 7 24 \"19 x 7\""}}) {
        IPropertyStore* store = newStore();
        ASSERT_EQ(initialize(store, buildPicture(c.recipe)), S_OK);
        DWORD count = 0;
        EXPECT_EQ(store->GetCount(&count), S_OK);
        EXPECT_EQ(count, 4u);
        EXPECT_EQ(values(store), c.expected) << c.recipe.formType;
        store->Release();
    }
    IPropertyStore* strip = newStore();
    ASSERT_EQ(initialize(strip, paletteStripPicture({1, 2, 3, 4, 5})), S_OK);
    EXPECT_EQ(values(strip), "5 1 24 \"5 x 1\"");
    strip->Release();
    EXPECT_EQ(codecCanUnloadNow(), S_OK);
}

// SetValue and Commit are both refused, and the capabilities interface calls the dimensions
// unwritable. That interface belongs to the same object: asked for IUnknown, it returns the
// store's own pointer. The values are unchanged after the refused write.
TEST(CodecProperties, TheStoreIsReadOnly) {
    IPropertyStore* store = newStore();
    ASSERT_EQ(initialize(store, buildPicture(Recipe{})), S_OK);
    PROPVARIANT value;
    value.vt = VT_UI4;
    value.ulVal = 1;
    EXPECT_EQ(store->SetValue(kHorizontalSize, value), STG_E_ACCESSDENIED);
    EXPECT_EQ(store->Commit(), STG_E_ACCESSDENIED);
    IPropertyStoreCapabilities* capabilities = nullptr;
    ASSERT_EQ(store->QueryInterface(iidPropertyStoreCapabilities, reinterpret_cast<void**>(&capabilities)), S_OK);
    EXPECT_EQ(capabilities->IsPropertyWritable(kDimensions), S_FALSE);
    IUnknown* identity = nullptr;
    capabilities->QueryInterface(iidUnknown, reinterpret_cast<void**>(&identity));
    EXPECT_EQ(identity, static_cast<IUnknown*>(store));
    identity->Release();
    capabilities->Release();
    EXPECT_EQ(values(store), "19 7 4 \"19 x 7\"");
    store->Release();
}

// Two refused streams leave the store with no properties, so GetAt(0) is out of range and every
// value is empty. A good picture is still taken afterwards, and a second initialise is refused.
TEST(CodecProperties, RefusedStreamsLeaveTheStoreEmptyAndReady) {
    IPropertyStore* store = newStore();
    Bytes notPicture = buildPicture(Recipe{});
    notPicture[0] = 'X';
    EXPECT_EQ(initialize(store, notPicture), E_INVALIDARG);
    EXPECT_EQ(initialize(store, paletteStripPicture({})), E_INVALIDARG);
    DWORD count = 9;
    EXPECT_EQ(store->GetCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    PROPERTYKEY key;
    EXPECT_EQ(store->GetAt(0, &key), E_INVALIDARG);
    EXPECT_EQ(values(store), "type 0 type 0 type 0 ");
    ASSERT_EQ(initialize(store, buildPicture(Recipe{})), S_OK);
    EXPECT_EQ(initialize(store, buildPicture(Recipe{})), HRESULT_FROM_WIN32(ERROR_ALREADY_INITIALIZED));
    // The fourth key is the bit depth, property ID 7, and index 4 lies past the four.
    EXPECT_EQ(store->GetAt(3, &key), S_OK);
    EXPECT_EQ(key.pid, 7u);
    EXPECT_EQ(store->GetAt(4, &key), E_INVALIDARG);
    store->Release();
    EXPECT_EQ(codecCanUnloadNow(), S_OK);
}

}  // namespace
}  // namespace vantrel::test
