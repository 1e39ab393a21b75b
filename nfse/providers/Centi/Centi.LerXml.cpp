/*
 * Fills an NFSe object from Centi XML, which may be an issued NFS-e or an RPS. LerXml chooses the
 * path: an NFS-e has its own header and ValoresNfse read first and then the declaration nested in
 * it, while an RPS goes straight to the declaration, so both meet in
 * LerInfDeclaracaoPrestacaoServico. That order matters, because FIssRetidoDaNfse,
 * FServicosDoLiquido and LiquidoDeclarado, set from the NFS-e's own groups, tell the declaration's
 * readers which values are already settled. The group readers return early when their element is
 * missing and leave its target fields as they were.
 */
#include "Centi.LerXml.hpp"

#include <string>

#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// A name whose text still holds the ampersand's entity after the parse.
std::string SemEntidadeE(const std::string& ATexto) { return StringReplace(ATexto, "&amp;", "&", rfReplaceAll); }

// The CPF, else the CNPJ, under X/CpfCnpj.
std::string LerCpfCnpj(const TVexaXmlNode* X) {
  const TVexaXmlNode* c = Filho(X, "CpfCnpj");
  std::string r = LerStr(c, "Cpf");
  return r.empty() ? LerStr(c, "Cnpj") : r;
}

// The ISS retention as the declaration states it: in the writer's codes ("1" retained,
// "2" not), else through the provider's reading of the NFS-e's codes.
TnfseSituacaoTributaria IssRetidoDaDeclaracao(IVexaNFSeXProvider& p, const std::string& ATexto) {
  // The writer's codes are tried before the provider's reader: "1" matches stRetencao in the first
  // pass and never reaches StrToSituacaoTributaria. Empty text is kept out of the match, so a
  // state whose code is empty cannot be picked by accident.
  for (const TnfseSituacaoTributaria st : {stRetencao, stNormal})
    if (!ATexto.empty() && p.SituacaoTributariaToStr(st) == ATexto) return st;
  bool ok = true;
  return p.StrToSituacaoTributaria(ok, ATexto);
}

}  // namespace

bool TNFSeR_Centi202::LerXml() {
  PrepararLeitura("TNFSeR_Centi202");
  // The kind of document is decided from the raw text and selects the reader further down.
  tpXML = TipodeXMLLeitura(Arquivo) ? txmlNFSe : txmlRPS;
  // This local lives until the return, which covers both readers working on the nodes under
  // Raiz().
  const TDocumentoLido lido(*this);
  // Clear runs once the document object exists, and tpXML is stored after it so that nothing Clear
  // resets can undo the type.
  NFSe->Clear();
  NFSe->tpXML = tpXML;
  if (tpXML == txmlNFSe)
    LerXmlNfse(lido.Raiz());
  else
    LerXmlRps(lido.Raiz());
  // True on every normal return, even when InfNfse or the declaration was absent, so the result
  // does not tell a caller that fields were filled.
  return true;
}

TDateTime TNFSeR_Centi202::LerCompetencia(const TVexaXmlNode* ANode) { return LerData(ANode, "Competencia", tcDat); }
TDateTime TNFSeR_Centi202::LerDataEmissaoRps(const TVexaXmlNode* ANode) {
  return LerData(ANode, "DataEmissao", tcDatHor);
}
TDateTime TNFSeR_Centi202::LerDataEmissao(const TVexaXmlNode* ANode) { return LerData(ANode, "DataEmissao", tcDatHor); }

void TNFSeR_Centi202::LerXmlNfse(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* Nfse = Filho(ANode, "Nfse");
  // The root may wrap Nfse or be that element itself; without an Nfse child the node received is
  // searched for InfNfse directly.
  LerInfNfse(Nfse ? Nfse : ANode);
  LerCampoLink();
}

void TNFSeR_Centi202::LerXmlRps(const TVexaXmlNode* ANode) { LerInfDeclaracaoPrestacaoServico(ANode); }

void TNFSeR_Centi202::LerInfNfse(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* I = Filho(ANode, "InfNfse");
  if (!I) return;
  IVexaNFSeXProvider& p = *FPAOwner();
  bool ok = true;
  // The name of the id attribute comes from the provider's configuration; with no name configured
  // the id stays empty and no attribute is looked up.
  const std::string& ident = p.GetConfigGeral().Identificador;
  const std::string id = ident.empty() ? std::string() : ObterConteudoTag(I->Attributes().Items(ident));
  NFSe->InfID.ID = id;
  NFSe->infNFSe.ID = id;
  NFSe->Numero = LerStr(I, "Numero");
  NFSe->CodigoVerificacao = LerStr(I, "CodigoVerificacao");
  NFSe->DataEmissao = LerDataEmissao(I);
  NFSe->NfseSubstituida = LerStr(I, "NfseSubstituida");
  // Here IdentificacaoRps is plain text taken as the number. If the declaration has a group of the
  // same name, LerIdentificacaoRps later replaces this number and adds series and type.
  NFSe->IdentificacaoRps.Numero = LerStr(I, "IdentificacaoRps");
  NFSe->OptanteSimplesNacional = p.StrToSimNao(ok, LerStr(I, "OptanteSimplesNacional"));
  NFSe->OutrasInformacoes = RestaurarQuebras(LerStr(I, "OutrasInformacoes"));
  // Provisional when a declaration follows, since LerRps sets StatusRps again from there.
  NFSe->StatusRps = p.StrToStatusRPS(ok, LerStr(I, "Status"));
  NFSe->InformacoesComplementares = LerStr(I, "Observacao");
  NFSe->Servico.Valores.IssRetido = p.StrToSituacaoTributaria(ok, LerStr(I, "IssRetido"));
  // A retention stated at this level wins: the flag keeps LerServico from replacing it with the
  // declaration's, which may use other codes.
  FIssRetidoDaNfse = TemValor(I, "IssRetido");
  // Must precede the declaration, whose LerValores fills several amounts only where this step left
  // 0.
  LerValoresNfse(I);
  LerDeclaracaoPrestacaoServico(I);
  // Runs after the declaration, so a ConstrucaoCivil group directly under InfNfse overrides the
  // one read there.
  LerConstrucaoCivil(I);
}

void TNFSeR_Centi202::LerValoresNfse(const TVexaXmlNode* ANode) {
  // Cleared before the early return, so an NFS-e without ValoresNfse does not make LerValores
  // believe the services amount came from the net amount.
  FServicosDoLiquido = false;
  const TVexaXmlNode* V = Filho(ANode, "ValoresNfse");
  if (!V) return;
  TValoresNfse& vn = NFSe->ValoresNfse;
  vn.BaseCalculo = LerDec(V, "BaseCalculo");
  vn.Aliquota = LerDec(V, "Aliquota", tcDe4);
  vn.ValorIss = LerDec(V, "ValorIss");
  vn.ValorLiquidoNfse = LerDec(V, "ValorLiquidoNfse");
  // Records that the net amount was stated, which stops LerValores from replacing it and
  // LerServico from calculating it.
  LiquidoDeclarado = TemValor(V, "ValorLiquidoNfse");
  auto& v = NFSe->Servico.Valores;
  v.AliquotaIr = LerDec(V, "AliquotaIr");
  v.AliquotaInss = LerDec(V, "AliquotaInss");
  v.AliquotaPis = LerDec(V, "AliquotaPis");
  v.AliquotaCofins = LerDec(V, "AliquotaCofins");
  v.AliquotaCsll = LerDec(V, "AliquotaCsll");
  v.ValorIr = LerDec(V, "ValorIr");
  v.ValorInss = LerDec(V, "ValorInss");
  v.ValorPis = LerDec(V, "ValorPis");
  v.ValorCofins = LerDec(V, "ValorCofins");
  v.ValorCsll = LerDec(V, "ValorCsll");
  // An amount of services the NFS-e does not state is the net amount, another fact (an
  // empty or unreadable text of it told); a stated 0 stays 0.
  v.ValorServicos = LerDecSenao(V, "ValorServicos", "ValoresNfse/ValorLiquidoNfse", [&] {
    // Remembers the origin of the amount: with a net of 950.00 and no ValorServicos, services
    // become 950.00 and LerValores knows that this is a substitute.
    FServicosDoLiquido = true;
    return vn.ValorLiquidoNfse;
  });
  v.DescontoIncondicionado = LerDec(V, "DescontoIncondicionado");
  v.DescontoCondicionado = LerDec(V, "DescontoCondicionado");
  // The same facts are kept in both structures; LerValores tests these copies for 0 to decide
  // whether the declaration may supply them.
  v.BaseCalculo = vn.BaseCalculo;
  v.Aliquota = vn.Aliquota;
  v.ValorIss = vn.ValorIss;
  v.ValorLiquidoNfse = vn.ValorLiquidoNfse;
  // Only a negative services amount enters here: -1 with a net of 500 becomes 500, while a stated
  // 0 is kept.
  if (v.ValorLiquidoNfse > 0 && v.ValorServicos < 0) {
    v.ValorServicos = v.ValorLiquidoNfse;
    FServicosDoLiquido = true;
  }
  v.RetencoesFederais = v.ValorIr + v.ValorInss + v.ValorPis + v.ValorCofins + v.ValorCsll;
  // Discounts come off but retentions do not: services of 1000 with discounts of 50 and 100 give
  // 850. LerValores recalculates this if the declaration has its own Valores.
  v.ValorTotalNotaFiscal = v.ValorServicos - v.DescontoCondicionado - v.DescontoIncondicionado;
}

void TNFSeR_Centi202::LerDeclaracaoPrestacaoServico(const TVexaXmlNode* ANode) {
  LerInfDeclaracaoPrestacaoServico(Filho(ANode, "DeclaracaoPrestacaoServico"));
}

void TNFSeR_Centi202::LerInfDeclaracaoPrestacaoServico(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* D = Filho(ANode, "InfDeclaracaoPrestacaoServico");
  if (!D) return;
  IVexaNFSeXProvider& p = *FPAOwner();
  bool ok = true;
  // Order among these readers matters little except inside LerServico, which needs the values
  // settled before it derives others.
  LerRps(D);
  NFSe->Competencia = LerCompetencia(D);
  LerServico(D);
  LerPrestador(D);
  LerTomadorServico(D);
  LerIntermediarioServico(D);
  LerConstrucaoCivil(D);
  NFSe->RegimeEspecialTributacao = p.StrToRegimeEspecialTributacao(ok, LerStr(D, "RegimeEspecialTributacao"));
  NFSe->IncentivadorCultural = p.StrToSimNao(ok, LerStr(D, "IncentivoFiscal"));
  // Text taken from the NFS-e's Observacao has precedence; the declaration's own is used only if
  // that was empty.
  if (NFSe->InformacoesComplementares.empty()) {
    // A break marker that is still escaped after the parse is turned into a line break first, and
    // RestaurarQuebras then handles the remaining forms.
    const std::string info = StringReplace(LerStr(D, "InformacoesComplementares"), "&lt;br&gt;",
                                           QuebraDeLinha(), rfReplaceAll);
    NFSe->InformacoesComplementares = RestaurarQuebras(info);
  }
}

void TNFSeR_Centi202::LerRps(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* R = Filho(ANode, "Rps");
  // Without an Rps group, the identification, date and status are looked up directly in the
  // declaration.
  if (!R) R = ANode;
  bool ok = true;
  LerIdentificacaoRps(R);
  NFSe->DataEmissaoRps = LerDataEmissaoRps(R);
  NFSe->StatusRps = FPAOwner()->StrToStatusRPS(ok, LerStr(R, "Status"));
  // Only a cancelled status touches SituacaoNfse; any other leaves it as it stood.
  if (NFSe->StatusRps == srCancelado) NFSe->SituacaoNfse = snCancelado;
  LerRpsSubstituido(R);
}

void TNFSeR_Centi202::LerIdentificacaoRps(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* I = Filho(ANode, "IdentificacaoRps");
  if (!I) return;
  bool ok = true;
  NFSe->IdentificacaoRps.Numero = LerStr(I, "Numero");
  NFSe->IdentificacaoRps.Serie = LerStr(I, "Serie");
  NFSe->IdentificacaoRps.Tipo = FPAOwner()->StrToTipoRPS(ok, LerStr(I, "Tipo"));
}

void TNFSeR_Centi202::LerRpsSubstituido(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* I = Filho(ANode, "RpsSubstituido");
  if (!I) return;
  bool ok = true;
  NFSe->RpsSubstituido.Numero = LerStr(I, "Numero");
  NFSe->RpsSubstituido.Serie = LerStr(I, "Serie");
  NFSe->RpsSubstituido.Tipo = FPAOwner()->StrToTipoRPS(ok, LerStr(I, "Tipo"));
}

void TNFSeR_Centi202::LerServico(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* S = Filho(ANode, "Servico");
  if (!S) return;
  IVexaNFSeXProvider& p = *FPAOwner();
  bool ok = true;
  auto& s = NFSe->Servico;
  // Amounts come first because the withheld ISS and the calculated net at the end of this method
  // depend on them.
  LerValores(S);
  // Used only when the NFS-e stated no retention and the element exists here, so a missing element
  // does not overwrite the earlier reading.
  if (!FIssRetidoDaNfse && Filho(S, "IssRetido"))
    s.Valores.IssRetido = IssRetidoDaDeclaracao(p, LerStr(S, "IssRetido"));
  const std::string item = LerStr(S, "ItemListaServico");
  const std::string resp = LerStr(S, "ResponsavelRetencao");
  // Empty text means no party responsible and is not passed to the provider's conversion.
  s.ResponsavelRetencao = resp.empty() ? rtNenhum : p.StrToResponsavelRetencao(ok, resp);
  s.ItemListaServico = NormatizarItemListaServico(item);
  // The description is looked up by the first five characters of the normalised code, so 17.01.02
  // would be searched as 17.01.
  s.xItemListaServico = ItemListaServicoDescricao(Copy(s.ItemListaServico, 1, 5));
  s.CodigoCnae = LerStr(S, "CodigoCnae");
  s.CodigoTributacaoMunicipio = LerStr(S, "CodigoTributacaoMunicipio");
  s.Discriminacao = RestaurarQuebras(LerStr(S, "Discriminacao"));
  // Checked after the line breaks are restored, so the test sees the final text.
  VerificarSeConteudoEhLista(s.Discriminacao);
  s.CodigoMunicipio = LerStr(S, "CodigoMunicipio");
  s.CodigoPais = LerInt(S, "CodigoPais");
  s.ExigibilidadeISS = p.StrToExigibilidadeISS(ok, LerStr(S, "ExigibilidadeISS"));
  s.MunicipioIncidencia = LerInt(S, "MunicipioIncidencia");
  s.NumeroProcesso = LerStr(S, "NumeroProcesso");
  auto& v = s.Valores;
  // The full ISS counts as withheld only under stRetencao: an ISS of 50 gives 50 there and 0 in
  // any other state.
  v.ValorIssRetido = v.IssRetido == stRetencao ? v.ValorIss : 0;
  // Calculated only when neither ValoresNfse nor Valores stated a net amount: services 1000,
  // federal retentions 60, withheld ISS 50 and a discount of 10 give 880.
  if (!LiquidoDeclarado)
    v.ValorLiquidoNfse = v.ValorServicos - v.RetencoesFederais - v.OutrasRetencoes - v.ValorIssRetido -
                         v.DescontoIncondicionado - v.DescontoCondicionado;
}

void TNFSeR_Centi202::LerValores(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* V = Filho(ANode, "Valores");
  if (!V) return;
  bool ok = true;
  IVexaNFSeXProvider& p = *FPAOwner();
  auto& v = NFSe->Servico.Valores;
  TValoresNfse& vn = NFSe->ValoresNfse;
  // Rows read only while the target is still 0 keep what ValoresNfse already gave; an
  // amount such a row gives is ValoresNfse's too, which then lost none to a text that is
  // no number.
  auto SeZero = [&](double& campo, const char* nome, TVexaTipoCampo tipo = tcDe2) {
    // Zero stands for "not given", so a PIS of 6.50 from ValoresNfse survives a 7.00 in the
    // declaration, whereas a 0 stated there can still be replaced.
    if (campo != 0) return;
    campo = LerDec(V, nome, tipo);
    if (campo != 0) ValorTomadoDeOutroElemento("ValoresNfse", nome);
  };
  // An amount of services that reads as 0 is what ValoresNfse gave: its own amount of
  // services, the same fact, or the net amount it took in its place, another one (an
  // unreadable text is then told with the amount taken).
  const double daNfse = v.ValorServicos;
  v.ValorServicos = FServicosDoLiquido ? LerDecSenao(V, "ValorServicos", "ValoresNfse/ValorLiquidoNfse",
                                                     [daNfse] { return daNfse; })
                                       : LerDecSenao(V, "ValorServicos", [daNfse] { return daNfse; });
  // A different amount means the declaration prevailed: 950 taken from the net and 1000 stated
  // here leave 1000, and the source is recorded.
  if (v.ValorServicos != daNfse) ValorTomadoDeOutroElemento("ValoresNfse", "ValorServicos");
  v.ValorDeducoes = LerDec(V, "ValorDeducoes");
  struct Tributo {
    // References, so the loop writes straight into NFSe's values and not into copies.
    double& Aliquota;
    TnfseSimNao& Retido;
    double& Valor;
    const char* Nome;
  };
  for (const Tributo& t : {Tributo{v.AliquotaPis, v.RetidoPis, v.ValorPis, "Pis"},
                           Tributo{v.AliquotaCofins, v.RetidoCofins, v.ValorCofins, "Cofins"},
                           Tributo{v.AliquotaInss, v.RetidoInss, v.ValorInss, "Inss"},
                           Tributo{v.AliquotaIr, v.RetidoIr, v.ValorIr, "Ir"},
                           Tributo{v.AliquotaCsll, v.RetidoCsll, v.ValorCsll, "Csll"}}) {
    // The suffix builds all three element names: "Pis" reads AliquotaPis, RetidoPis and ValorPis.
    const std::string nome = t.Nome;
    SeZero(t.Aliquota, ("Aliquota" + nome).c_str());
    // Read without the zero test, since LerValoresNfse sets no such indicator.
    t.Retido = p.StrToSimNao(ok, LerStr(V, "Retido" + nome));
    SeZero(t.Valor, ("Valor" + nome).c_str());
  }
  SeZero(v.ValorIss, "ValorIss");
  // Summed again because the loop may have filled amounts that were 0 when LerValoresNfse made its
  // total.
  v.RetencoesFederais = v.ValorPis + v.ValorCofins + v.ValorInss + v.ValorIr + v.ValorCsll;
  v.OutrasRetencoes = LerDec(V, "OutrasRetencoes");
  // When ValoresNfse gave no base, the declaration's is stored in both structures so that they
  // agree.
  if (vn.BaseCalculo == 0) {
    SeZero(v.BaseCalculo, "BaseCalculo");
    vn.BaseCalculo = v.BaseCalculo;
  }
  if (vn.ValorIss == 0) {
    SeZero(v.ValorIss, "ValorIss");
    vn.ValorIss = v.ValorIss;
  }
  SeZero(v.Aliquota, "Aliquota", tcDe4);
  // A net stated in ValoresNfse is kept; otherwise this one goes to both structures, and raising
  // the flag prevents the calculation in LerServico.
  if (!LiquidoDeclarado && TemValor(V, "ValorLiquidoNfse")) {
    v.ValorLiquidoNfse = LerDec(V, "ValorLiquidoNfse");
    vn.ValorLiquidoNfse = v.ValorLiquidoNfse;
    LiquidoDeclarado = true;
  }
  // Unlike the taxes, the discounts are assigned without a zero test, so this reading replaces the
  // one from ValoresNfse and the total is recalculated after it.
  v.DescontoCondicionado = LerDec(V, "DescontoCondicionado");
  v.DescontoIncondicionado = LerDec(V, "DescontoIncondicionado");
  v.ValorTotalNotaFiscal = v.ValorServicos - v.DescontoCondicionado - v.DescontoIncondicionado;
}

void TNFSeR_Centi202::LerPrestador(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* P = Filho(ANode, "Prestador");
  if (!P) return;
  LerIdentificacaoPrestador(P);
  LerEnderecoPrestador(P, "Endereco");
  LerContatoPrestador(P);
}

void TNFSeR_Centi202::LerIdentificacaoPrestador(const TVexaXmlNode* ANode) {
  TIdentificacao& id = NFSe->Prestador.IdentificacaoPrestador;
  const TVexaXmlNode* I = Filho(ANode, "IdentificacaoPrestador");
  // The identification may sit in its own group or directly under Prestador.
  const TVexaXmlNode* X = I ? I : ANode;
  id.CpfCnpj = LerStr(X, "Cnpj");
  // A Cnpj placed directly in the node is preferred; the CpfCnpj group is consulted only when that
  // is empty.
  if (id.CpfCnpj.empty()) id.CpfCnpj = LerCpfCnpj(X);
  id.InscricaoMunicipal = LerStr(X, "InscricaoMunicipal");
  // The name is taken from here only in the layout without IdentificacaoPrestador, and never over
  // one already present.
  if (!I && NFSe->Prestador.RazaoSocial.empty())
    NFSe->Prestador.RazaoSocial = SemEntidadeE(LerStr(ANode, "RazaoSocial"));
}

void TNFSeR_Centi202::LerEnderecoPrestador(const TVexaXmlNode* ANode, const char* ATag) {
  const TVexaXmlNode* E = Filho(ANode, ATag);
  if (!E) return;
  TEndereco& e = NFSe->Prestador.Endereco;
  e.Endereco = LerStr(E, "Endereco");
  e.Numero = LerStr(E, "Numero");
  e.Complemento = LerStr(E, "Complemento");
  e.Bairro = LerStr(E, "Bairro");
  e.CodigoMunicipio = LerStr(E, "CodigoMunicipio");
  e.UF = LerStr(E, "Uf");
  e.CodigoPais = LerInt(E, "CodigoPais");
  e.CEP = LerStr(E, "Cep");
  std::string uf;
  // A code that is not a number is looked up as 0. The state found with the municipality is only a
  // fallback for an empty Uf.
  e.xMunicipio = ObterNomeMunicipioUF(StrToIntDef(e.CodigoMunicipio, 0), uf);
  if (e.UF.empty()) e.UF = uf;
}

void TNFSeR_Centi202::LerContatoPrestador(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* C = Filho(ANode, "Contato");
  if (!C) return;
  NFSe->Prestador.Contato.Telefone = LerStr(C, "Telefone");
  NFSe->Prestador.Contato.Email = LerStr(C, "Email");
}

void TNFSeR_Centi202::LerTomadorServico(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* T = FilhoOu(ANode, "TomadorServico", "Tomador");
  if (!T) return;
  NFSe->Tomador.RazaoSocial = SemEntidadeE(LerStr(T, "RazaoSocial"));
  // This also reads an address and contact nested in the identification; the two calls after it
  // let those directly under the taker override them.
  LerIdentificacaoTomador(T);
  LerEnderecoTomador(T);
  LerContatoTomador(T);
}

void TNFSeR_Centi202::LerIdentificacaoTomador(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* I = Filho(ANode, "IdentificacaoTomador");
  if (!I) return;
  TIdentificacao& id = NFSe->Tomador.IdentificacaoTomador;
  // The guard keeps a document already held when the group is missing.
  if (Filho(I, "CpfCnpj")) id.CpfCnpj = LerCpfCnpj(I);
  id.InscricaoMunicipal = LerStr(I, "InscricaoMunicipal");
  id.InscricaoEstadual = LerStr(I, "InscricaoEstadual");
  // Fills the name only if the taker's own element gave none, which is why LerTomadorServico reads
  // that one first.
  if (NFSe->Tomador.RazaoSocial.empty()) NFSe->Tomador.RazaoSocial = SemEntidadeE(LerStr(I, "RazaoSocial"));
  LerEnderecoTomador(I);
  LerContatoTomador(I);
}

void TNFSeR_Centi202::LerEnderecoTomador(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* E = Filho(ANode, "Endereco");
  if (!E) return;
  TEndereco& e = NFSe->Tomador.Endereco;
  e.Endereco = LerStr(E, "Endereco");
  e.Numero = LerStr(E, "Numero");
  e.Complemento = LerStr(E, "Complemento");
  e.Bairro = LerStr(E, "Bairro");
  e.CodigoMunicipio = LerStr(E, "CodigoMunicipio");
  e.UF = LerStr(E, "Uf");
  // The country of a taker abroad (municipality 9999999).
  if (Filho(E, "CodigoPais")) e.CodigoPais = LerInt(E, "CodigoPais");
  e.CEP = LerStr(E, "Cep");
  std::string uf;
  // As for the provider, the looked-up state serves only when the XML gives no Uf.
  e.xMunicipio = ObterNomeMunicipioUF(StrToIntDef(e.CodigoMunicipio, 0), uf);
  if (e.UF.empty()) e.UF = uf;
}

void TNFSeR_Centi202::LerContatoTomador(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* C = Filho(ANode, "Contato");
  if (!C) return;
  NFSe->Tomador.Contato.Telefone = LerStr(C, "Telefone");
  NFSe->Tomador.Contato.Email = LerStr(C, "Email");
}

void TNFSeR_Centi202::LerIntermediarioServico(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* M = Filho(ANode, "Intermediario");
  if (!M) return;
  TDadosIntermediario& i = NFSe->Intermediario;
  i.RazaoSocial = LerStr(M, "RazaoSocial");
  // The RPS holds the document and registration in IdentificacaoIntermediario; the
  // NFS-e may hold them beside the name.
  const TVexaXmlNode* id = Filho(M, "IdentificacaoIntermediario");
  const TVexaXmlNode* X = id ? id : M;
  i.Identificacao.CpfCnpj = LerCpfCnpj(X);
  i.Identificacao.InscricaoMunicipal = LerStr(X, "InscricaoMunicipal");
  // Assigned only when present, so a missing element does not blank the field.
  if (Filho(M, "CodigoMunicipio")) i.CodigoMunicipio = LerStr(M, "CodigoMunicipio");
}

// Called for the declaration and, in an NFS-e, again for InfNfse; a call that finds no group keeps
// what the other read.
void TNFSeR_Centi202::LerConstrucaoCivil(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* C = Filho(ANode, "ConstrucaoCivil");
  if (!C) return;
  NFSe->ConstrucaoCivil.CodigoObra = LerStr(C, "CodigoObra");
  NFSe->ConstrucaoCivil.Art = LerStr(C, "Art");
}

}  // namespace vexa
