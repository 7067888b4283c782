/*
 * Hands the save tests the system file services themselves, not a fake.
 */
#include "SaveTestSupport.h"

namespace velmora::test {

FileServices& TestFileServices() {
    return SystemFileServices();
}

}  // namespace velmora::test
