// The image worker on the texture codec of our own (files/ImageWorkerLoop.h),
// for systems without DevIL.
#include "files/ImageWorkerLoop.h"
#include "files/codec/TextureCodec.h"

int main() {
    velmora::TextureCodec codec;
    return velmora::imageworker::RunImageWorker(codec);
}
