// The image worker on DevIL (files/ImageWorkerLoop.h).
#include "files/ImageWorkerLoop.h"
#include "files/devil/DevilCodec.h"

int main() {
    velmora::DevilCodec codec;
    codec.Init();
    return velmora::imageworker::RunImageWorker(codec);
}
