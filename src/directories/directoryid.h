#pragma once

namespace kvitor {

// The three reference directories, each edited in its own window.
enum class DirectoryId {
    Banks,        // Form1 "Банки", bank.pd4
    Recipients,   // Form2 "Получатели платежа", polplat.pd4
    PaymentTypes, // Form3 "Виды платежей", vidplat.pd4
};

} // namespace kvitor
