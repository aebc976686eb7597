#include "installer/product.h"

#include "installer/settings.h"

ProductInfo Product;

void ResetProduct() {
    ProductInfo p;
    p.name = MAVO_PRODUCT_NAME;
    p.id = MAVO_PRODUCT_NAME;
    p.version = "1.0.0.0";
    p.publisher = MAVO_COMPANY_NAME;
    p.copyright = MAVO_LEGAL_COPYRIGHT;
    p.website = ContactWebsite;
    p.email = ContactEmail;
    p.title = "MAVO version Demo";
    p.welcomeName = "MAVO";
    p.licence.assign(LicenceLines, LicenceLines + LicenceLineCount);
    p.credits.assign(CreditsLines, CreditsLines + 3);
    p.defaultName = DefaultUserName;
    p.defaultPlace = DefaultUserPlace;
    p.defaultFolder = "C:\\mavo";
    p.slides = {"mavo.gif", SlidePictures[0], SlidePictures[1], SlidePictures[2]};
    p.shortcutName = "MAVO";
    p.shortcutProgram = "mavo.exe";
    p.shortcutIcon = "mavo.ico";
    Product = p;
}
