-- A detail row writes off no less than nothing and no more than the damaged quantity it was
-- saved with. The table is rebuilt with the constraint; rows already stored are kept as they
-- are (the constraint is not checked while they are copied), so an old database always opens.
PRAGMA ignore_check_constraints = ON;
PRAGMA legacy_alter_table = ON;
CREATE TABLE LOsShopDamageClearingDetails_new (
    dcdclearingid       INTEGER NOT NULL,
    dcdshopid           INTEGER NOT NULL,
    dcditemid           INTEGER NOT NULL,
    dcdShipmentID       INTEGER NOT NULL,
    dcdAvailableQty     DECIMAL(18,3) NOT NULL DEFAULT 0,
    dcdwriteoffqty      DECIMAL(18,3) NOT NULL DEFAULT 0,
    PRIMARY KEY (dcdclearingid, dcdshopid, dcditemid, dcdShipmentID),
    CONSTRAINT ck_LOsShopDamageClearingDetails_writeoff
        CHECK (dcdwriteoffqty >= 0 AND dcdwriteoffqty <= dcdAvailableQty)
);
INSERT INTO LOsShopDamageClearingDetails_new
    SELECT dcdclearingid, dcdshopid, dcditemid, dcdShipmentID, dcdAvailableQty, dcdwriteoffqty
    FROM LOsShopDamageClearingDetails;
DROP TABLE LOsShopDamageClearingDetails;
ALTER TABLE LOsShopDamageClearingDetails_new RENAME TO LOsShopDamageClearingDetails;
PRAGMA legacy_alter_table = OFF;
PRAGMA ignore_check_constraints = OFF;
