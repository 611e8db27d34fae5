#pragma once
// Message boxes of the program, captioned with the product title.
namespace corvane {

class UserMessages;

void installMessageBoxes(UserMessages& messages);

}  // namespace corvane
