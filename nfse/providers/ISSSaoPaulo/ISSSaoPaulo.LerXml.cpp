/*
 * Turns the XML text in Arquivo into the fields of the invoice that NFSe points to. LerXml checks,
 * normalizes and parses the text, then hands the root to LerXmlNfse or LerXmlRps. Both write
 * straight into the shared NFSe, with small readers for the keys, documents, addresses and
 * description. In LerXmlNfse the order counts: amounts are read before the base and net value
 * derived from them, and addresses before the municipality of incidence chosen from them.
 */
#include "ISSSaoPaulo.LerXml.hpp"

#include "ISSSaoPaulo.GravarXml.hpp"
#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

// The base goes first, so that "RPS" is added to the list it leaves rather than put in its place.
void TNFSeR_ISSSaoPaulo::Configuracao() {
  TNFSeRClass::Configuracao();
  ElementosNota.push_back("RPS");
}

bool TNFSeR_ISSSaoPaulo::LerXml() {
  if (Arquivo.empty()) throw Exception("Arquivo xml não carregado.");
  // Both pointers are used without further checks below: the branches write through NFSe and ask
  // the provider to convert the taxation code.
  if (!NFSe || !FPAOwner()) throw Exception("TNFSeR_ISSSaoPaulo.LerXml: NFSe ou provedor não informado");
  LerParamsTabIni(true);
  // Normalizing replaces Arquivo itself and has to come before the document is built from this
  // reader. The nodes passed on belong to doc, so nothing may keep them after this method returns.
  Arquivo = NormatizarXml(Arquivo);
  TDocumentoLido doc(*this);
  tpXML = doc.Raiz()->LocalName() == "NFe" ? txmlNFSe : txmlRPS;
  NFSe->tpXML = tpXML;
  return tpXML == txmlNFSe ? LerXmlNfse(doc.Raiz()) : LerXmlRps(doc.Raiz());
}

// ---------------------------------------------------------------------------------------
// Groups

std::string TNFSeR_ISSSaoPaulo::LerDocumento(const TVexaXmlNode* AGrupo) {
  // CNPJ wins when both elements are present. With neither, the result is empty and the callers
  // store that empty text.
  std::string r = LerStr(AGrupo, "CNPJ");
  return r.empty() ? LerStr(AGrupo, "CPF") : r;
}

void TNFSeR_ISSSaoPaulo::LerChaveNFe(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* g = Filho(ANode, "ChaveNFe");
  // Without the group the number, the verification code and the provider's registration keep the
  // values they had.
  if (!g) return;
  NFSe->Prestador.IdentificacaoPrestador.InscricaoMunicipal = LerStr(g, "InscricaoPrestador");
  NFSe->Numero = LerStr(g, "NumeroNFe");
  NFSe->CodigoVerificacao = LerStr(g, "CodigoVerificacao");
}

void TNFSeR_ISSSaoPaulo::LerChaveRPS(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* g = Filho(ANode, "ChaveRPS");
  if (!g) return;
  TNFSe& f = *NFSe;
  // In an issued invoice this runs after LerChaveNFe, so the registration of the RPS key replaces
  // the one read from the invoice key.
  f.Prestador.IdentificacaoPrestador.InscricaoMunicipal = LerStr(g, "InscricaoPrestador");
  f.IdentificacaoRps.Numero = LerStr(g, "NumeroRPS");
  f.IdentificacaoRps.Serie = LerStr(g, "SerieRPS");
  // A default only: LerXmlRps replaces it when "TipoRPS" holds a known code, while an issued
  // invoice keeps it.
  f.IdentificacaoRps.Tipo = trRPS;
  // An identifier already present is kept. Otherwise number "123" with series "A" gives "123A";
  // only the number is reduced to its digits.
  if (f.InfID.ID.empty()) f.InfID.ID = OnlyNumber(f.IdentificacaoRps.Numero) + f.IdentificacaoRps.Serie;
}

void TNFSeR_ISSSaoPaulo::LerCPFCNPJPrestador(const TVexaXmlNode* ANode) {
  if (const TVexaXmlNode* g = Filho(ANode, "CPFCNPJPrestador"))
    NFSe->Prestador.IdentificacaoPrestador.CpfCnpj = LerDocumento(g);
}

void TNFSeR_ISSSaoPaulo::LerCPFCNPJTomador(const TVexaXmlNode* ANode) {
  if (const TVexaXmlNode* g = Filho(ANode, "CPFCNPJTomador"))
    NFSe->Tomador.IdentificacaoTomador.CpfCnpj = ObterCNPJCPF(g);
}

void TNFSeR_ISSSaoPaulo::LerCPFCNPJIntermediario(const TVexaXmlNode* ANode) {
  if (const TVexaXmlNode* g = Filho(ANode, "CPFCNPJIntermediario"))
    NFSe->Intermediario.Identificacao.CpfCnpj = LerDocumento(g);
}

void TNFSeR_ISSSaoPaulo::LerEndereco(const TVexaXmlNode* ANode, TEndereco& e) {
  // The callers pass the result of Filho unchecked, so an absent group arrives here as null and
  // the address stays as it was.
  if (!ANode) return;
  e.TipoLogradouro = LerStr(ANode, "TipoLogradouro");
  e.Endereco = LerStr(ANode, "Logradouro");
  e.Numero = LerStr(ANode, "NumeroEndereco");
  e.Complemento = LerStr(ANode, "ComplementoEndereco");
  e.Bairro = LerStr(ANode, "Bairro");
  // "Cidade" carries the municipality's code, not its name; the name is looked up below.
  e.CodigoMunicipio = LerStr(ANode, "Cidade");
  e.UF = LerStr(ANode, "UF");
  e.CEP = LerStr(ANode, "CEP");
  std::string uf;
  // A code that is not a number is looked up as 0. The state found goes to a local first, because
  // the one written in the XML has priority.
  e.xMunicipio = ObterNomeMunicipioUF(StrToIntDef(e.CodigoMunicipio, 0), uf);
  if (e.UF.empty()) e.UF = uf;
}

void TNFSeR_ISSSaoPaulo::LerEnderecoPrestador(const TVexaXmlNode* ANode) {
  LerEndereco(Filho(ANode, "EnderecoPrestador"), NFSe->Prestador.Endereco);
}

void TNFSeR_ISSSaoPaulo::LerEnderecoTomador(const TVexaXmlNode* ANode) {
  LerEndereco(Filho(ANode, "EnderecoTomador"), NFSe->Tomador.Endereco);
}

void TNFSeR_ISSSaoPaulo::LerDiscriminacao(const TVexaXmlNode* ANode) {
  // The line breaks are restored before the list check, which works on the text already stored in
  // the field.
  NFSe->Servico.Discriminacao = RestaurarQuebras(LerStr(ANode, "Discriminacao"));
  VerificarSeConteudoEhLista(NFSe->Servico.Discriminacao);
}

// ---------------------------------------------------------------------------------------
// Issued invoice

bool TNFSeR_ISSSaoPaulo::LerXmlNfse(const TVexaXmlNode* ANode) {
  TNFSe& f = *NFSe;
  auto& s = f.Servico;
  auto& v = s.Valores;
  bool ok;

  // The moment of reading, not a value of the XML: reading the same invoice twice gives two
  // different times.
  f.dhRecebimento = Agora();
  f.SituacaoNfse = snNormal;
  f.NumeroLote = LerStr(ANode, "NumeroLote");
  f.DataEmissao = LerData(ANode, "DataEmissaoNFe", tcDatHor);
  f.DataEmissaoRps = LerData(ANode, "DataEmissaoRPS", tcDat);
  // The accrual date is a copy of the issue date, so it can only be set once that one has been
  // read.
  f.Competencia = f.DataEmissao;
  // Only "C" cancels; another code or an absent element leaves the invoice normal, and
  // "DataCancelamento" is then not read.
  if (LerStr(ANode, "StatusNFe") == "C") {
    f.SituacaoNfse = snCancelado;
    f.NfseCancelamento.DataHora = LerData(ANode, "DataCancelamento", tcDat);
  }
  f.TipoTributacaoRPS = FPAOwner()->StrToTipoTributacaoRPS(ok, LerStr(ANode, "TributacaoNFe"));
  f.OptanteSimplesNacional = LerStr(ANode, "OpcaoSimples") == "0" ? snNao : snSim;

  s.ItemListaServico = NormatizarItemListaServico(LerStr(ANode, "CodigoServico"));
  // The description is looked up with the normalized code, before the "0" is put in front of it.
  // Swapping these two lines would search with a different code.
  s.xItemListaServico = ItemListaServicoDescricao(s.ItemListaServico);
  s.ItemListaServico = "0" + s.ItemListaServico;
  LerDiscriminacao(ANode);

  // Each amount is its element's; the NFS-e states neither the base nor the net amount,
  // computed by their formulas and told.
  v.ValorServicos = LerDec(ANode, "ValorServicos");
  v.ValorDeducoes = LerDec(ANode, "ValorDeducoes");
  // The XML has the rate as a fraction and the invoice keeps it as a percentage: 0.05 becomes 5.
  v.Aliquota = LerDec(ANode, "AliquotaServicos") * 100;
  v.ValorIss = LerDec(ANode, "ValorISS");
  v.ValorPis = LerDec(ANode, "ValorPIS");
  v.ValorCofins = LerDec(ANode, "ValorCOFINS");
  v.ValorInss = LerDec(ANode, "ValorINSS");
  v.ValorIr = LerDec(ANode, "ValorIR");
  v.ValorCsll = LerDec(ANode, "ValorCSLL");
  f.ValorCredito = LerDec(ANode, "ValorCredito");
  v.IssRetido = LerStr(ANode, "ISSRetido") == "false" ? stNormal : stRetencao;
  // The ISS the taker withheld is the NFS-e's ISS.
  v.ValorIssRetido = v.IssRetido == stRetencao ? v.ValorIss : 0;
  // The base and the totals need the amounts, the rate and the withheld ISS read above. The copies
  // into ValoresNfse come last, since before TotalizarValores the net value would not be there
  // yet.
  v.BaseCalculo = BaseCalculada(v);
  AlertarValorCalculado("BaseCalculo", v.BaseCalculo, kComoBase);
  TotalizarValores(v, false);
  f.ValoresNfse.ValorLiquidoNfse = v.ValorLiquidoNfse;
  f.ValoresNfse.BaseCalculo = v.BaseCalculo;
  f.ValoresNfse.Aliquota = v.Aliquota;
  f.ValoresNfse.ValorIss = v.ValorIss;

  f.Prestador.RazaoSocial = LerStr(ANode, "RazaoSocialPrestador");
  f.Prestador.Contato.Email = LerStr(ANode, "EmailPrestador");
  f.Tomador.RazaoSocial = LerStr(ANode, "RazaoSocialTomador");
  f.Tomador.Contato.Email = LerStr(ANode, "EmailTomador");

  LerChaveNFe(ANode);
  LerChaveRPS(ANode);
  LerCPFCNPJPrestador(ANode);
  LerEnderecoPrestador(ANode);
  LerCPFCNPJTomador(ANode);
  LerEnderecoTomador(ANode);

  const TTipoTributacaoRPS tt = f.TipoTributacaoRPS;
  // Taxation within the municipality, whether normal, exempt, immune or suspended, places the
  // incidence at the provider's address; the other kinds place it at the taker's. Both addresses
  // must already be read, and a missing code gives 0.
  const bool noMunicipio =
      tt == ttTribnoMun || tt == ttTribnoMunIsento || tt == ttTribnoMunImune || tt == ttTribnoMunSuspensa;
  s.MunicipioIncidencia =
      StrToIntDef(noMunicipio ? f.Prestador.Endereco.CodigoMunicipio : f.Tomador.Endereco.CodigoMunicipio, 0);

  s.CodigoMunicipio = LerStr(ANode, "MunicipioPrestacao");
  // Without "MunicipioPrestacao" the service counts as rendered in the provider's own
  // municipality.
  if (s.CodigoMunicipio.empty()) s.CodigoMunicipio = f.Prestador.Endereco.CodigoMunicipio;
  f.ConstrucaoCivil.nNumeroEncapsulamento = LerStr(ANode, "NumeroEncapsulamento");
  s.ValorTotalRecebido = LerDec(ANode, "ValorTotalRecebido");

  LerCampoLink();
  return true;
}

// ---------------------------------------------------------------------------------------
// RPS

bool TNFSeR_ISSSaoPaulo::LerXmlRps(const TVexaXmlNode* ANode) {
  TNFSe& f = *NFSe;
  auto& s = f.Servico;
  auto& v = s.Valores;
  auto& t = f.Tomador;
  auto& i = f.Intermediario;
  bool ok;

  f.Assinatura = LerStr(ANode, "Assinatura");
  f.DataEmissao = LerData(ANode, "DataEmissao", tcDat);
  // The reverse of the issued invoice's rule: only "N" is normal, so an absent or unknown status
  // reads as cancelled.
  f.StatusRps = LerStr(ANode, "StatusRPS") == "N" ? srNormal : srCancelado;
  f.TipoTributacaoRPS = FPAOwner()->StrToTipoTributacaoRPS(ok, LerStr(ANode, "TributacaoRPS"));
  // Has to precede the reading of "TipoRPS", because it resets the kind to trRPS.
  LerChaveRPS(ANode);
  // The kind the writer wrote (an unknown or absent one is an RPS).
  if (const TTipoRPS tipo = TNFSeW_ISSSaoPaulo::StrToTipoRPS(ok, LerStr(ANode, "TipoRPS")); ok)
    f.IdentificacaoRps.Tipo = tipo;
  // Kept exactly as written, without the normalizing and the leading "0" of an issued invoice, so
  // that writing the RPS again gives the same code.
  s.ItemListaServico = LerStr(ANode, "CodigoServico");
  LerDiscriminacao(ANode);

  f.ValorCargaTributaria = LerDec(ANode, "ValorCargaTributaria");
  f.PercentualCargaTributaria = LerDec(ANode, "PercentualCargaTributaria", tcDe4);
  s.ValorCargaTributaria = f.ValorCargaTributaria;
  s.PercentualCargaTributaria = f.PercentualCargaTributaria;
  s.FonteCargaTributaria = LerStr(ANode, "FonteCargaTributaria");
  s.MunicipioIncidencia = LerInt(ANode, "MunicipioPrestacao");
  s.CodigoMunicipio = LerStr(ANode, "MunicipioPrestacao");
  s.ValorTotalRecebido = LerDec(ANode, "ValorTotalRecebido");

  v.ValorServicos = LerDec(ANode, "ValorServicos");
  v.ValorDeducoes = LerDec(ANode, "ValorDeducoes");
  v.ValorPis = LerDec(ANode, "ValorPIS");
  v.ValorCofins = LerDec(ANode, "ValorCOFINS");
  v.ValorInss = LerDec(ANode, "ValorINSS");
  v.ValorIr = LerDec(ANode, "ValorIR");
  v.ValorCsll = LerDec(ANode, "ValorCSLL");
  // Back from fraction to percentage: 0.025 becomes 2.5. What the writer rounded stays rounded:
  // 2.125 went out as "0.0213" and returns as 2.13.
  v.Aliquota = LerDec(ANode, "AliquotaServicos", tcDe4) * 100;
  // Here an absent element means not withheld, whereas LerXmlNfse takes absence as withheld.
  v.IssRetido = LerStr(ANode, "ISSRetido") == "true" ? stRetencao : stNormal;

  LerCPFCNPJTomador(ANode);
  t.RazaoSocial = LerStr(ANode, "RazaoSocialTomador");
  t.IdentificacaoTomador.InscricaoMunicipal = LerStr(ANode, "InscricaoMunicipalTomador");
  t.IdentificacaoTomador.InscricaoEstadual = LerStr(ANode, "InscricaoEstadualTomador");
  t.Contato.Email = LerStr(ANode, "EmailTomador");
  LerEnderecoTomador(ANode);

  LerCPFCNPJIntermediario(ANode);
  i.Identificacao.InscricaoMunicipal = LerStr(ANode, "InscricaoMunicipalIntermediario");
  i.Contato.Email = LerStr(ANode, "EmailIntermediario");
  i.IssRetido = LerStr(ANode, "ISSRetidoIntermediario") == "true" ? stRetencao : stNormal;

  f.ConstrucaoCivil.nCei = LerStr(ANode, "CodigoCEI");
  f.ConstrucaoCivil.nMatri = LerStr(ANode, "MatriculaObra");
  f.ConstrucaoCivil.nNumeroEncapsulamento = LerStr(ANode, "NumeroEncapsulamento");
  return true;
}

}  // namespace vexa
