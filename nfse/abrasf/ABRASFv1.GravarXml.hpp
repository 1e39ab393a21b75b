// RPS writer of the ABRASF layout, version 1: root "Rps" holding "InfRps" (RPS
// identification, issue date, the declaration's flags, the service with its values,
// the provider, the taker, the intermediary and the construction work).
//
// Every group is written by its own virtual operation, which returns the element or
// nothing; callers append the result unconditionally, so a family changes one group by
// overriding one operation. Optional elements follow the integer switches NrOcorr...:
// -1 never, 0 only when the value is not empty, 1 always (an empty value gives an
// element without content and the alert "Nenhum valor informado"). Families change the
// switches in their Configuracao after calling this one.
#pragma once

#include <memory>
#include <vector>

#include "VexaNFSeXGravarXml.hpp"

namespace vexa {

class TEscritorIniABRASF;

class TNFSeW_ABRASFv1 : public TNFSeWClass {
public:
  using TNFSeWClass::TNFSeWClass;
  // Unattached elements in document order; null entries are places left empty.
  using TListaNos = std::vector<std::unique_ptr<TVexaXmlNode>>;

  // ---- Switches (defaults set by Configuracao)
  bool GerarTagTomadorMesmoVazia = false;
  int NrOcorrNaturezaOperacao = 1;
  int NrOcorrRegimeEspecialTributacao = 0;
  int NrOcorrOptanteSN = 1;
  int NrOcorrIncentCult = 1;
  int NrOcorrStatus = 1;
  int NrOcorrOutrasInformacoes = -1;
  int NrOcorrCodigoCnae = 0;
  int NrOcorrCodTribMun = 0;
  int NrOcorrInformacoesComplemetares = -1;
  int NrOcorrValorDeducoes = 0;
  int NrOcorrValorTotalRecebido = -1;
  int NrOcorrValorPis = 0;
  int NrOcorrValorCofins = 0;
  int NrOcorrValorInss = 0;
  int NrOcorrValorIr = 0;
  int NrOcorrValorCsll = 0;
  int NrOcorrValorIss = 0;
  int NrOcorrValorISSRetido_1 = 0;  // after "ValorIss"
  int NrOcorrValorISSRetido_2 = -1;  // after "ValorLiquidoNfse"
  int NrOcorrOutrasRet = 0;
  int NrOcorrBaseCalc = 0;
  int NrOcorrAliquota = 0;
  int NrOcorrValLiq = 0;
  int NrOcorrDescIncond = 0;
  int NrOcorrDescCond = 0;
  int NrOcorrInscMunTomador = 0;
  int NrOcorrInscEstTomador = -1;
  int NrOcorrComplTomador = 0;
  int NrOcorrCodigoPaisTomador = -1;  // the 1.00 address has no country
  int NrOcorrFoneTomador = 0;
  int NrOcorrEmailTomador = 0;
  // Read only by the families that write these elements in their own groups.
  int NrOcorrRazaoSocialInterm = 0;
  int NrOcorrRespRetencao = -1;
  int NrOcorrMunIncid = 0;
  int NrOcorrIdCidade = -1;

  // Writes the tree into Document(); always true. Alerts go to ListaDeAlertas (cleared
  // first). Sets NFSe->InfID.ID, and with a discrimination format folds the service
  // items into the service.
  bool GerarXml() override;
  // The base defaults, then the switches above.
  void Configuracao() override;

  // ---- Groups
  virtual std::unique_ptr<TVexaXmlNode> GerarInfRps();
  virtual std::unique_ptr<TVexaXmlNode> GerarIdentificacaoRPS();
  virtual std::unique_ptr<TVexaXmlNode> GerarRPSSubstituido();
  virtual std::unique_ptr<TVexaXmlNode> GerarServico();
  virtual std::unique_ptr<TVexaXmlNode> GerarValores();
  // Hook: elements appended at the end of "Servico"; none here.
  virtual TListaNos GerarItensServico();
  virtual std::unique_ptr<TVexaXmlNode> GerarPrestador();
  virtual std::unique_ptr<TVexaXmlNode> GerarTomador();
  virtual std::unique_ptr<TVexaXmlNode> GerarIdentificacaoTomador();
  virtual std::unique_ptr<TVexaXmlNode> GerarEnderecoTomador();
  virtual std::unique_ptr<TVexaXmlNode> GerarContatoTomador();
  virtual std::unique_ptr<TVexaXmlNode> GerarIntermediarioServico();
  virtual std::unique_ptr<TVexaXmlNode> GerarConstrucaoCivil();
  // Hook at the end of "InfRps"; nothing here.
  virtual std::unique_ptr<TVexaXmlNode> GerarCondicaoPagamento();
  // Hook for the families' payment-condition groups; none here.
  virtual TListaNos GerarParcelas();
  virtual std::unique_ptr<TVexaXmlNode> GerarServicoCodigoMunicipio();
  // Three places of the taker's address: "CodigoMunicipio", "Uf" and "CodigoPais"
  // (the last empty when the country is not written).
  virtual TListaNos GerarCodigoMunicipioUF();

  // ---- INI form (ABRASFv1.GravarXml.Ini.cpp)
  // The invoice as INI text: the sections below, in this order, each header right
  // after the previous section's last key (no empty line). Reads the invoice and the
  // provider's converters only; raises EVexaNFSeException without either.
  std::string GerarIni() override;
  // One operation per section; each sets FpSecao and writes its keys, or nothing when
  // its section does not apply. The empty ones are hooks for the families.
  virtual void GerarINISecaoIdentificacaoNFSe(TMemIniFile& AINIRec);
  virtual void GerarINISecaoIdentificacaoRps(TMemIniFile& AINIRec);
  virtual void GerarINISecaoRpsSubstituido(TMemIniFile& AINIRec);
  virtual void GerarINISecaoNFSeSubstituicao(TMemIniFile& AINIRec);
  virtual void GerarINISecaoNFSeCancelamento(TMemIniFile& AINIRec);
  virtual void GerarINISecaoPrestador(TMemIniFile& AINIRec);
  virtual void GerarINISecaoTomador(TMemIniFile& AINIRec);
  virtual void GerarINISecaoIntermediario(TMemIniFile& AINIRec);
  virtual void GerarINISecaoTransportadora(TMemIniFile& AINIRec);
  virtual void GerarINISecaoConstrucaoCivil(TMemIniFile& AINIRec);
  virtual void GerarINISecaoServico(TMemIniFile& AINIRec);
  virtual void GerarINISecaoDeducoes(TMemIniFile& AINIRec);
  virtual void GerarINISecaoQuartos(TMemIniFile& AINIRec);
  virtual void GerarINISecaoEmail(TMemIniFile& AINIRec);
  virtual void GerarINISecaoGenericos(TMemIniFile& AINIRec);
  virtual void GerarINISecaoDespesas(TMemIniFile& AINIRec);
  // Itens001, Itens002, ... one per service item, each followed by the two item hooks.
  virtual void GerarINISecaoItens(TMemIniFile& AINIRec);
  virtual void GerarINISecaoDadosDeducao(TMemIniFile& AINIRec, int Indice);
  virtual void GerarINISecaoDadosProssionalParceiro(TMemIniFile& AINIRec, int Indice);
  virtual void GerarINISecaoComercioExterior(TMemIniFile& AINIRec);
  virtual void GerarINISecaoLocacaoSubLocacao(TMemIniFile& AINIRec);
  virtual void GerarINISecaoEvento(TMemIniFile& AINIRec);
  virtual void GerarINISecaoRodoviaria(TMemIniFile& AINIRec);
  virtual void GerarINISecaoInformacoesComplementares(TMemIniFile& AINIRec);
  virtual void GerarINISecaoValores(TMemIniFile& AINIRec);
  virtual void GerarINISecaoValoresNFSe(TMemIniFile& AINIRec);
  virtual void GerarINISecaoDocumentosDeducoes(TMemIniFile& AINIRec);
  // Not called by GerarIni: left to the families that write deduction documents.
  virtual void GerarINISecaoDocumentosDeducoesFornecedor(TMemIniFile& AINIRec, int Indice);
  virtual void GerarINISecaotribMun(TMemIniFile& AINIRec);
  virtual void GerarINISecaotribFederal(TMemIniFile& AINIRec);
  virtual void GerarINISecaototTrib(TMemIniFile& AINIRec);
  virtual void GerarINISecaoCondicaoPagamento(TMemIniFile& AINIRec);
  virtual void GerarINISecaoOrgaoGerador(TMemIniFile& AINIRec);
  virtual void GerarINISecaoParcelas(TMemIniFile& AINIRec);

protected:
  // The INI section being written.
  std::string FpSecao;

private:
  TEscritorIniABRASF EscritorIni(TMemIniFile& AINIRec);
};

}  // namespace vexa
