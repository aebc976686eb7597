#pragma once

// What the program's start-up order asks for beyond ResetForRun, in that
// order, before the setup driver shows anything: the processor is learnt,
// the keyboard table and the button pictures are read, the processor is
// checked.
void InitializeUnits();
