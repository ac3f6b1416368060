#pragma once

#include "Form.h"

// Not built yet: its command opens an empty window.
class DB_READ_FRM final : public Form {
public:
    explicit DB_READ_FRM(Services services);

private:
    void buildWindow(QDialog &window) override;
};
