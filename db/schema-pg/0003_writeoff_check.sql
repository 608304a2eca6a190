-- A detail row writes off no less than nothing and no more than the damaged quantity it was
-- saved with. Rows already stored are kept as they are (NOT VALID): every new or changed row
-- is checked, so an old database always opens.
ALTER TABLE LOsShopDamageClearingDetails
    ADD CONSTRAINT ck_LOsShopDamageClearingDetails_writeoff
    CHECK (dcdwriteoffqty >= 0 AND dcdwriteoffqty <= dcdAvailableQty) NOT VALID;
