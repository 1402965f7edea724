// The toolkit's one way to DOS: the shared input record InRegs handed with
// interrupt 21h to CallInterrupt, the result in OutRegs.
#pragma once

void CallDos();
