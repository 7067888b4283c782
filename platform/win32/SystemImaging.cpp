/*
 * Encodes and decodes pictures in memory through the Windows Imaging Component. For writing, the
 * extension picks a table row whose container GUID selects the encoder; the pixels pass through
 * one frame into a memory stream, and the finished bytes are copied out. Reading goes the other
 * way, with the decoder chosen from the data, and yields 32-bit BGRA. Interfaces are kept in Com
 * holders, so an early return releases them, and the public encode and decode functions turn a
 * failed allocation into false.
 */
#include "platform/SystemImaging.h"

#include <objbase.h>
#include <ocidl.h>
#include <wincodec.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

namespace velmora {

namespace {

// Holds one COM interface and releases it.
template <typename T>
class Com {
  public:
    Com() = default;
    // A copy would release the same interface a second time.
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    ~Com() {
        if (p_ != nullptr) p_->Release();
    }
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    // Hands the slot to a call that fills it. What it already holds is not released first, so use
    // it on an empty holder.
    T** put() { return &p_; }

  private:
    T* p_ = nullptr;
};

// An extension here is lower case and includes its dot. Where keepsAlpha is false, alpha is
// dropped even if the caller asks for it.
struct Format {
    const char* extension;
    const GUID* container;
    bool keepsAlpha;
};

// What the Linux program writes through DevIL among these, Windows' imaging
// component writes too (it has no TGA and, under Wine, no DDS writer: the texture
// codec of our own writes those).
const Format kFormats[] = {
    {".png", &GUID_ContainerFormatPng, true},    {".jpg", &GUID_ContainerFormatJpeg, false},
    {".jpeg", &GUID_ContainerFormatJpeg, false}, {".jpe", &GUID_ContainerFormatJpeg, false},
    {".tif", &GUID_ContainerFormatTiff, true},   {".tiff", &GUID_ContainerFormatTiff, true},
};

const Format* FormatOf(const std::string& extension) {
    std::string lower = extension;
    // Folds only A to Z, whatever the locale: ".PNG" finds ".png", while "png" without the dot
    // finds nothing.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    for (const Format& format : kFormats) {
        if (lower == format.extension) return &format;
    }
    return nullptr;
}

// COM on this thread (the image worker has one), then the imaging factory.
bool MakeFactory(Com<IWICImagingFactory>& factory) {
    thread_local const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // RPC_E_CHANGED_MODE means that COM already runs on this thread in another apartment model,
    // which serves as well.
    if (FAILED(com) && com != RPC_E_CHANGED_MODE) return false;
    return SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IWICImagingFactory, reinterpret_cast<void**>(factory.put())));
}

// DevIL's JPEG quality, so that both programs write the same kind of file.
void SetJpegQuality(IPropertyBag2* options) {
    if (options == nullptr) return;
    PROPBAG2 option{};
    wchar_t name[] = L"ImageQuality";
    option.pstrName = name;
    VARIANT value;
    VariantInit(&value);
    // The option is a float from 0 to 1, so the variant must carry VT_R4.
    value.vt = VT_R4;
    value.fltVal = 0.99f;
    (void)options->Write(1, &option, &value);  // an encoder without the option keeps its own
}

bool WriteFrame(IWICImagingFactory* factory, IWICBitmapFrameEncode* frame, const SystemPicture& picture,
                bool withAlpha) {
    const UINT width = picture.width, height = picture.height;
    if (FAILED(frame->SetSize(width, height))) return false;
    const WICPixelFormatGUID wanted = withAlpha ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR;
    // SetPixelFormat overwrites its argument with the layout the encoder will take, so the request
    // stays apart in "wanted" for the comparison below.
    WICPixelFormatGUID format = wanted;
    if (FAILED(frame->SetPixelFormat(&format))) return false;
    const std::size_t pixelSize = withAlpha ? 4 : 3;
    std::vector<BYTE> pixels;
    if (withAlpha) {
        pixels.assign(picture.bgra.begin(), picture.bgra.end());
    } else {
        pixels.resize(std::size_t{width} * height * 3);
        // Copies blue, green and red and skips alpha: pixel 2 moves from bytes 8 to 10 to bytes 6
        // to 8.
        for (std::size_t i = 0, o = 0; o < pixels.size(); i += 4, o += 3)
            std::memcpy(&pixels[o], &picture.bgra[i], 3);
    }
    // Rows are packed without padding: a width of 5 gives 15 bytes without alpha and 20 with it.
    const UINT stride = static_cast<UINT>(std::size_t{width} * pixelSize);
    const UINT size = static_cast<UINT>(pixels.size());
    if (IsEqualGUID(format, wanted))
        return SUCCEEDED(frame->WritePixels(height, stride, size, pixels.data()));
    // The encoder takes another layout: converted by the component itself.
    Com<IWICBitmap> bitmap;
    if (FAILED(factory->CreateBitmapFromMemory(width, height, wanted, stride, size, pixels.data(),
                                               bitmap.put())))
        return false;
    Com<IWICBitmapSource> converted;
    if (FAILED(WICConvertBitmapSource(format, bitmap.get(), converted.put()))) return false;
    return SUCCEEDED(frame->WriteSource(converted.get(), nullptr));
}

bool Encode(const Format& kind, const SystemPicture& picture, bool withAlpha,
            std::vector<std::uint8_t>& file) {
    Com<IWICImagingFactory> factory;
    if (!MakeFactory(factory)) return false;
    Com<IStream> stream;
    // TRUE lets the stream free its memory on release, so the bytes have to be copied out before
    // this function returns.
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()))) return false;
    Com<IWICBitmapEncoder> encoder;
    if (FAILED(factory->CreateEncoder(*kind.container, nullptr, encoder.put())) ||
        FAILED(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache))) {
        return false;
    }
    Com<IWICBitmapFrameEncode> frame;
    Com<IPropertyBag2> options;
    if (FAILED(encoder->CreateNewFrame(frame.put(), options.put()))) return false;
    // Comparing addresses is enough, as the table points at this same GUID. The quality must be
    // set before the frame is initialized with the options.
    if (kind.container == &GUID_ContainerFormatJpeg) SetJpegQuality(options.get());
    if (FAILED(frame->Initialize(options.get()))) return false;
    if (!WriteFrame(factory.get(), frame.get(), picture, withAlpha && kind.keepsAlpha)) return false;
    // The frame is committed before its encoder; only after both is the file in the stream
    // complete.
    if (FAILED(frame->Commit()) || FAILED(encoder->Commit())) return false;
    STATSTG stat{};
    HGLOBAL memory = nullptr;
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)) || FAILED(GetHGlobalFromStream(stream.get(), &memory)))
        return false;
    const auto size = static_cast<std::size_t>(stat.cbSize.QuadPart);
    // The memory block can be larger than the file, so the length comes from the stream and is
    // only checked against the block.
    if (size == 0 || size > GlobalSize(memory)) return false;
    const void* bytes = GlobalLock(memory);
    if (bytes == nullptr) return false;
    file.assign(static_cast<const std::uint8_t*>(bytes), static_cast<const std::uint8_t*>(bytes) + size);
    GlobalUnlock(memory);
    return true;
}

bool Decode(std::span<const std::uint8_t> file, std::uint64_t maxPixels, SystemPicture& picture) {
    if (file.empty() || file.size() > 0xFFFFFFFFu) return false;
    Com<IWICImagingFactory> factory;
    if (!MakeFactory(factory)) return false;
    // This stream reads the caller's bytes in place, without a copy; they must stay valid until
    // the decoder is done.
    Com<IWICStream> stream;
    if (FAILED(factory->CreateStream(stream.put())) ||
        FAILED(
            stream->InitializeFromMemory(const_cast<BYTE*>(file.data()), static_cast<DWORD>(file.size())))) {
        return false;
    }
    Com<IWICBitmapDecoder> decoder;
    if (FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                                decoder.put()))) {
        return false;
    }
    Com<IWICBitmapFrameDecode> frame;
    UINT width = 0, height = 0;
    if (FAILED(decoder->GetFrame(0, frame.put())) || FAILED(frame->GetSize(&width, &height))) return false;
    // Checked before any pixel memory is allocated. The product is taken in 64 bits: 65536 by
    // 65536 would wrap to 0 in 32.
    if (width == 0 || height == 0 || std::uint64_t{width} * height > maxPixels) return false;
    Com<IWICBitmapSource> converted;
    if (FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame.get(), converted.put())))
        return false;
    const std::uint64_t size = std::uint64_t{width} * height * 4;
    // CopyPixels takes a 32-bit size: 32768 by 32768 pixels need 4294967296 bytes, one more than
    // fits.
    if (size > 0xFFFFFFFFu) return false;
    picture.width = width;
    picture.height = height;
    picture.bgra.assign(static_cast<std::size_t>(size), 0);
    // The picture is already resized here, so its contents count only when this returns true.
    return SUCCEEDED(converted->CopyPixels(nullptr, width * 4, static_cast<UINT>(size), picture.bgra.data()));
}

}  // namespace

bool SystemWritesFormat(const std::string& extension) {
    return FormatOf(extension) != nullptr;
}

bool EncodeWithSystem(const std::string& extension, const SystemPicture& picture, bool withAlpha,
                      std::vector<std::uint8_t>& file) {
    file.clear();
    const Format* kind = FormatOf(extension);
    // WriteFrame indexes the pixels without checks and narrows their size to 32 bits, so both are
    // settled here: a 2 by 2 picture must bring exactly 16 bytes.
    if (kind == nullptr || picture.width == 0 || picture.height == 0 ||
        picture.bgra.size() != std::size_t{picture.width} * picture.height * 4 ||
        picture.bgra.size() > 0xFFFFFFFFu) {
        return false;
    }
    try {
        if (Encode(*kind, picture, withAlpha, file)) return true;
    } catch (const std::bad_alloc&) {
    }
    // Reached after a failed encode or allocation, so a false result leaves the output empty.
    file.clear();
    return false;
}

bool DecodeWithSystem(std::span<const std::uint8_t> file, std::uint64_t maxPixels, SystemPicture& picture) {
    try {
        return Decode(file, maxPixels, picture);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace velmora
