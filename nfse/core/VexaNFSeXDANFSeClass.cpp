/*
 * Keeps a printout object and an NFS-e component pointing at each other, and prepares the data
 * that derived classes print. SetVexaNFSe makes or breaks the link, and Notification drops it when
 * the component is destroyed. The SetDados methods merge one invoice with fallback settings into
 * the provider and printed-taker records, so they must run for an invoice before those records are
 * read for it.
 */
#include "VexaNFSeXDANFSeClass.hpp"

#include <memory>
#include <utility>

#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXGravarXml.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

// Checks the type, then unlinks, then links, so a failed check leaves the old link as it was.
// FVexaNFSe changes before each SetDANFSE call: if that call comes back here with the same
// component, the equality test at the top ends it instead of recursing.
void TVexaNFSeXDANFSeClass::SetVexaNFSe(TVexaComponent* AValue) {
  if (AValue == static_cast<TVexaComponent*>(FVexaNFSe)) return;

  TVexaNFSeX* Novo = nullptr;
  if (AValue) {
    Novo = dynamic_cast<TVexaNFSeX*>(AValue);
    if (!Novo) throw EVexaNFSeException("VexaDANFSeX.VexaNFSe deve ser do tipo TVexaNFSeX");
  }

  if (TVexaNFSeX* Antigo = FVexaNFSe) {
    // Forget the old component first, so its SetDANFSE(nullptr) finds nothing to undo here.
    FVexaNFSe = nullptr;
    Antigo->RemoveFreeNotification(this);
    if (Antigo->DANFSE()) Antigo->SetDANFSE(nullptr);
  }

  FVexaNFSe = Novo;
  if (Novo) {
    Novo->FreeNotification(this);
    Novo->SetDANFSE(this);
  }
}

void TVexaNFSeXDANFSeClass::Notification(TVexaComponent* AComponent, TOperation Operation) {
  TVexaDFeReport::Notification(AComponent, Operation);
  // The removed component is being destroyed: recognised by its address only.
  if (Operation == TOperation::opRemove && FVexaNFSe && AComponent == static_cast<TVexaComponent*>(FVexaNFSe))
    FVexaNFSe = nullptr;
}

TVexaNFSeX& TVexaNFSeXDANFSeClass::ComponenteComNotas() const {
  // This test is what makes Items(0) valid for SetDadosPrestador. Another index is not compared
  // with the count here, so it must already be in range.
  if (!FVexaNFSe || FVexaNFSe->NotasFiscais().Count() == 0)
    throw EVexaNFSeException("Nenhuma NFS-e para imprimir.");
  return *FVexaNFSe;
}

namespace {

// The invoice's value, or the fallback when it is empty.
const std::string& ValorOu(const std::string& AValor, const std::string& AReserva) {
  // Only a zero-length value yields to the fallback; one made of blanks is kept. The result refers
  // to one of the arguments, so it must be copied while both exist, as the callers do by assigning
  // it to a string field.
  return AValor.empty() ? AReserva : AValor;
}

}  // namespace

void TVexaNFSeXDANFSeClass::SetDadosPrestador() { SetDadosPrestador(ComponenteComNotas().NotasFiscais().Items(0)->NFSe()); }

void TVexaNFSeXDANFSeClass::SetDadosPrestador(const TNFSe& ANFSe) {
  const TDadosPrestador& p = ANFSe.Prestador;
  // Without a linked component there is no issuer to fall back on.
  static const TEmitenteConfNFSe kSemEmitente;
  const TEmitenteConfNFSe& e = FVexaNFSe ? FVexaNFSe->Configuracoes().Geral().Emitente() : kSemEmitente;
  const TDadosEmitente& d = e.DadosEmitente();

  TPrestadorConfig& c = FPrestador;
  // Each field falls back on its own, so a printed address can combine the invoice's street with
  // the issuer's number.
  c.RazaoSocial = ValorOu(p.RazaoSocial, e.RazSocial);
  c.CNPJ = ValorOu(p.IdentificacaoPrestador.CpfCnpj, e.CNPJ);
  c.InscricaoMunicipal = ValorOu(p.IdentificacaoPrestador.InscricaoMunicipal, e.InscMun);
  c.InscricaoEstadual = ValorOu(p.IdentificacaoPrestador.InscricaoEstadual, d.InscricaoEstadual);
  c.NomeFantasia = ValorOu(p.NomeFantasia, d.NomeFantasia);
  c.Endereco = ValorOu(p.Endereco.Endereco, d.Endereco);
  c.Numero = ValorOu(p.Endereco.Numero, d.Numero);
  c.Complemento = ValorOu(p.Endereco.Complemento, d.Complemento);
  c.Bairro = ValorOu(p.Endereco.Bairro, d.Bairro);
  c.CEP = ValorOu(p.Endereco.CEP, d.CEP);
  c.UF = ValorOu(p.Endereco.UF, d.UF);
  c.Municipio = ValorOu(p.Endereco.xMunicipio, d.Municipio);
  c.CodigoMunicipio = ValorOu(p.Endereco.CodigoMunicipio, d.CodigoMunicipio);
  c.Fone = ValorOu(p.Contato.Telefone, d.Telefone);
  c.EMail = ValorOu(p.Contato.Email, d.Email);
  // An invoice that names its municipality by the code only.
  if (Trim(c.Municipio).empty() || Trim(c.UF).empty()) {
    std::string uf;
    // The code is already merged at this point, so it may be the issuer's. Name and UF are filled
    // separately: with a name present and a blank UF, only the UF comes from the catalogue.
    const std::string nome = NomeMunicipio(c.CodigoMunicipio, uf);
    if (Trim(c.Municipio).empty()) c.Municipio = nome;
    if (Trim(c.UF).empty()) c.UF = uf;
  }
}

std::string TVexaNFSeXDANFSeClass::NomeMunicipio(std::string_view ACodigo, std::string& xUF) const {
  // Cleared before the early returns, so no UF from an earlier lookup survives.
  xUF.clear();
  const std::string digitos = OnlyNumber(ACodigo);
  // An IBGE code has seven digits; anything else names no municipality.
  if (digitos.size() != 7) return {};
  const std::shared_ptr<const TCatalogoNFSe> catalogo =
      FVexaNFSe ? CatalogoDaConfiguracao(FVexaNFSe->Configuracoes()) : CatalogoNFSe({}, "");
  if (!catalogo) return {};
  // Seven digits reach at most 9999999, which fits an int, so std::stoi cannot overflow. For
  // example, "355.0308" arrives here as 3550308.
  const std::string nome = Trim(ObterNomeMunicipioCatalogo(catalogo.get(), std::stoi(digitos), xUF));
  xUF = Trim(xUF);
  return nome;
}

void TVexaNFSeXDANFSeClass::SetDadosTomador(const TNFSe& ANFSe) {
  const TDadosTomador& t = ANFSe.Tomador;
  // Each printed field: the invoice's value, else the user's setting of that field.
  const std::pair<std::string TTomadorConfig::*, const std::string*> campos[] = {
      {&TTomadorConfig::InscricaoEstadual, &t.IdentificacaoTomador.InscricaoEstadual},
      {&TTomadorConfig::InscricaoMunicipal, &t.IdentificacaoTomador.InscricaoMunicipal},
      {&TTomadorConfig::Endereco, &t.Endereco.Endereco},
      {&TTomadorConfig::Complemento, &t.Endereco.Complemento},
      {&TTomadorConfig::Fone, &t.Contato.Telefone},
      {&TTomadorConfig::Email, &t.Contato.Email},
  };
  // Fallbacks are read from Tomador and results go to a separate record; otherwise one invoice's
  // phone would become the next one's fallback.
  for (const auto& [campo, valor] : campos) FTomadorImpresso.*campo = ValorOu(*valor, Tomador.*campo);
}

void TVexaNFSeXDANFSeClass::SetDadosTomador(int AIndex) {
  SetDadosTomador(ComponenteComNotas().NotasFiscais().Items(AIndex)->NFSe());
}

std::string TVexaNFSeXDANFSeClass::GetSeparadorPathPDF(const std::string& APathInicial) {
  // Unlike in ComponenteComNotas, a missing component or an empty list is no error here.
  if (!FVexaNFSe || FVexaNFSe->NotasFiscais().Count() == 0) return APathInicial;
  TConfiguracoesNFSe& cfg = FVexaNFSe->Configuracoes();
  const TNFSe& nota = FVexaNFSe->NotasFiscais().Items(0)->NFSe();
  const TArquivosConfNFSe& arq = cfg.Arquivos();
  const std::string literal = arq.AdicionarLiteral ? FVexaNFSe->GetNomeModeloDFe() : std::string();
  // Date 0 means now.
  const TDateTime data = arq.EmissaoPathNFSe ? nota.DataEmissao : 0;
  return cfg.Arquivos().GetPath(APathInicial, literal, OnlyNumber(nota.Prestador.IdentificacaoPrestador.CpfCnpj),
                                OnlyNumber(nota.Prestador.IdentificacaoPrestador.InscricaoEstadual), data, "");
}

void TVexaNFSeXDANFSeClass::VisualizarDANFSe(TNFSe*) { throw Exception("VisualizarDANFSe"); }
void TVexaNFSeXDANFSeClass::ImprimirDANFSe(TNFSe*) { throw Exception("ImprimirDANFSe"); }
void TVexaNFSeXDANFSeClass::ImprimirDANFSePDF(TNFSe*) { throw Exception("ImprimirDANFSePDF"); }
void TVexaNFSeXDANFSeClass::ImprimirDANFSePDF(TStream&, TNFSe*) { throw Exception("ImprimirDANFSePDF"); }

}  // namespace vexa
