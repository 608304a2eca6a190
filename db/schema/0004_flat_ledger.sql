-- The stock ledger is written in the order it grows: its only index is on (shop, date), so a
-- clearing's movements go to the end of the shop's range instead of into every leaf page of
-- an index ordered by item and shipment, and a save costs the same with a long history as
-- with none. The index on (transtype, refid) was read by no statement.
DROP INDEX ix_ShopStockLedger_ref;
DROP INDEX ix_ShopStockLedger_stock;
CREATE INDEX ix_ShopStockLedger_shopdate ON ShopStockLedger (shopid, transdate);

-- The write-offs a clearing held before an edit rewrote its detail rows. Rows live only
-- inside the edit's transaction: spEditShopDamageClearing "O" writes them, "N" moves the stock
-- by the difference and removes them.
CREATE TABLE ShopDamageClearingPrior (
    clearingid      INTEGER NOT NULL,
    shopid          INTEGER NOT NULL,
    itemid          INTEGER NOT NULL,
    shipmentid      INTEGER NOT NULL,
    writeoffqty     DECIMAL(18,3) NOT NULL,
    PRIMARY KEY (clearingid, shopid, itemid, shipmentid)
);
