// Declarations of the NFS-e document's parts for headers that only name them
// (the definitions are in VexaNFSeXClass.hpp).
#pragma once

namespace vexa {

class TNFSe;
class TgRefNFSeCollection;
struct TDadosProfissionalParceiro;
struct TIBSCBSDPS;
struct TIBSCBSNfse;
struct TDadosdaPessoa;
struct Tender;
struct TendNac;
struct TendExt;
struct TDadosimovel;
struct TenderImovel;
struct TValores;
struct Tvalorestrib;
struct TgReeRepRes;
struct TdFeNacional;
struct TdocFiscalOutro;
struct TdocOutro;
struct Tfornec;
struct Ttrib;
struct TgIBSCBS;
struct TgTribRegular;
struct TgDif;
struct TvaloresIBSCBS;
struct TUF;
struct TMun;
struct TFed;
struct TtotCIBS;
struct TgTribRegularNFSe;
struct TgTribCompraGov;
struct TgIBS;
struct TgIBSCredPres;
struct TgIBSUFTot;
struct TgIBSMunTot;
struct TgCBS;
struct TgCBSCredPres;

}  // namespace vexa
