// A stand-in image worker for the preview's tests: the texture codec of our own,
// except that a texture whose file name holds "hang" makes it sleep for good, as
// the image library does on some damaged textures.
#include <chrono>
#include <string>
#include <thread>

#include "files/ImageWorkerLoop.h"
#include "files/codec/TextureCodec.h"

namespace {

class SleepingCodec : public velmora::TextureCodec {
  public:
    bool LoadImage(const std::string& path) override {
        const std::size_t name = path.find_last_of("/\\");
        if (path.find("hang", name == std::string::npos ? 0 : name) != std::string::npos) {
            for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        return TextureCodec::LoadImage(path);
    }
};

}  // namespace

int main() {
    SleepingCodec codec;
    return velmora::imageworker::RunImageWorker(codec);
}
