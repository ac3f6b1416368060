#pragma once

#include "Form.h"

// Not built yet: its command opens an empty window.
class FIELD_READ_FRM final : public Form {
public:
    explicit FIELD_READ_FRM(Services services);

private:
    void buildWindow(QDialog &window) override;
};
